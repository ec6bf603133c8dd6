#include "StandIns/Tool/Plist.h"

#include <QFile>
#include <QSaveFile>

#include <cstdlib>

namespace standin {

Plist& Plist::operator=(Plist&& o) noexcept {
    if (this != &o) {
        if (node_) plist_free(node_);
        node_ = o.node_;
        o.node_ = nullptr;
    }
    return *this;
}

Plist::~Plist() {
    if (node_) plist_free(node_);
}

Plist Plist::dict() { return Plist(plist_new_dict()); }

Plist Plist::parse(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > 64 * 1024 * 1024) return {};
    plist_t node = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &node);
    return Plist(node);
}

Plist Plist::readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

bool Plist::isDict() const { return node_ && plist_get_node_type(node_) == PLIST_DICT; }

QByteArray Plist::toXml() const {
    if (!node_) return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node_, &xml, &length);
    QByteArray out(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return out;
}

bool Plist::writeFile(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(toXml());
    return f.commit();
}

void Plist::set(const char* key, const QString& value) {
    plist_dict_set_item(node_, key, plist_new_string(value.toUtf8().constData()));
}

void Plist::set(const char* key, std::int64_t value) {
    plist_dict_set_item(node_, key, plist_new_uint(static_cast<uint64_t>(value)));
}

void Plist::set(const char* key, bool value) { plist_dict_set_item(node_, key, plist_new_bool(value ? 1 : 0)); }

void Plist::setNode(const char* key, plist_t value) { plist_dict_set_item(node_, key, value); }

QString plistNodeString(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(s, static_cast<qsizetype>(length));
}

std::optional<QString> plistString(plist_t dict, const char* key) {
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return std::nullopt;
    plist_t item = plist_dict_get_item(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
    return plistNodeString(item);
}

std::optional<std::int64_t> plistInteger(plist_t dict, const char* key) {
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return std::nullopt;
    plist_t item = plist_dict_get_item(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_UINT) return std::nullopt;
    uint64_t v = 0;
    plist_get_uint_val(item, &v);
    return static_cast<std::int64_t>(v);
}

QStringList plistStrings(plist_t dict, const char* key) {
    QStringList out;
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return out;
    plist_t array = plist_dict_get_item(dict, key);
    if (!array || plist_get_node_type(array) != PLIST_ARRAY) return out;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        plist_t item = plist_array_get_item(array, i);
        if (item && plist_get_node_type(item) == PLIST_STRING) out << plistNodeString(item);
    }
    return out;
}

plist_t plistStringArray(const QStringList& values) {
    plist_t array = plist_new_array();
    for (const QString& v : values) plist_array_append_item(array, plist_new_string(v.toUtf8().constData()));
    return array;
}

}  // namespace standin
