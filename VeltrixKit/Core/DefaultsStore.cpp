#include "VeltrixKit/Core/DefaultsStore.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ReadableFile.h"
#include "VeltrixKit/Core/SafePaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>

#include <system_error>

namespace veltrix {
namespace {

bool usableDomain(std::string_view domain) {
    if (domain.empty() || domain.size() > 200 || domain.front() == '.') return false;
    for (unsigned char c : domain)
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    return true;
}

enum class Read { missing, object, unusable };

// The file's object; a missing file is an empty object. `why` says what made
// it unusable. A FIFO or device in the file's place is unusable, never
// waited on.
Read readObject(const std::filesystem::path& file, QJsonObject& object, std::string* why = nullptr) {
    const auto unusable = [&](const std::string& reason) {
        if (why) *why = reason;
        return Read::unusable;
    };
    ReadableFile in(file, ReadableFile::Links::follow);
    if (!in.isOpen() && in.error() == ENOENT) return Read::missing;
    QByteArray bytes;
    if (!in.isOpen() || !in.readAll(bytes))
        return unusable(file.string() + " can't be read: " + ReadableFile::reason(in.error()));
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unusable(file.string() + " doesn't hold a JSON object");
    object = document.object();
    return Read::object;
}

json::Node toNode(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool: return json::Node(value.toBool());
    case QJsonValue::Double: return json::Node(value.toDouble());
    case QJsonValue::String: return json::Node(value.toString());
    case QJsonValue::Array: {
        json::Node array = json::Node::array();
        for (const QJsonValue& item : value.toArray()) array.push(toNode(item));
        return array;
    }
    case QJsonValue::Object: {
        json::Node object = json::Node::object();
        const QJsonObject members = value.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) object.set(it.key().toStdString(), toNode(*it));
        return object;
    }
    default: return json::Node(nullptr);
    }
}

QJsonValue toJson(const DefaultsValue& value) {
    if (auto b = std::get_if<bool>(&value)) return *b;
    if (auto d = std::get_if<double>(&value)) return *d;
    if (auto list = std::get_if<DefaultsList>(&value)) {
        QJsonArray array;
        for (const std::string& item : *list) array.append(QString::fromStdString(item));
        return array;
    }
    if (auto map = std::get_if<DefaultsMap>(&value)) {
        QJsonObject object;
        for (const auto& [key, item] : *map) object.insert(QString::fromStdString(key), QString::fromStdString(item));
        return object;
    }
    return QString::fromStdString(std::get<std::string>(value));
}

std::optional<DefaultsValue> fromJson(const QJsonValue& found) {
    switch (found.type()) {
    case QJsonValue::Bool: return found.toBool();
    case QJsonValue::Double: return found.toDouble();
    case QJsonValue::String: return found.toString().toStdString();
    case QJsonValue::Array: {
        DefaultsList list;
        for (const QJsonValue& item : found.toArray()) {
            if (!item.isString()) return std::nullopt;
            list.push_back(item.toString().toStdString());
        }
        return list;
    }
    case QJsonValue::Object: {
        DefaultsMap map;
        const QJsonObject members = found.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (!it->isString()) return std::nullopt;
            map.emplace(it.key().toStdString(), it->toString().toStdString());
        }
        return map;
    }
    default: return std::nullopt;
    }
}

// An exclusive lock on the domain's lock file, held for one read-change-write.
class DomainLock {
public:
    explicit DomainLock(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0 && flockRetrying(fd_, LOCK_EX) != 0) {
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
        } else if (fd_ < 0) {
            error_ = errno;
        }
    }
    ~DomainLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;
    bool held() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace

DefaultsStore::DefaultsStore(std::string domain) : DefaultsStore(std::move(domain), userFolder()) {}

DefaultsStore::DefaultsStore(std::string domain, std::filesystem::path folder) : domain_(std::move(domain)) {
    if (usableDomain(domain_)) file_ = folder / (domain_ + ".json");
}

bool DefaultsStore::isOpen() const { return !file_.empty(); }

std::filesystem::path DefaultsStore::userFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

std::optional<DefaultsValue> DefaultsStore::value(std::string_view key) const {
    if (!isOpen()) return std::nullopt;
    QJsonObject object;
    if (readObject(file_, object) != Read::object) return std::nullopt;
    return fromJson(object.value(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
}

std::optional<bool> DefaultsStore::boolean(std::string_view key) const {
    auto found = value(key);
    if (auto b = found ? std::get_if<bool>(&*found) : nullptr) return *b;
    return std::nullopt;
}

std::optional<double> DefaultsStore::number(std::string_view key) const {
    auto found = value(key);
    if (auto d = found ? std::get_if<double>(&*found) : nullptr) return *d;
    return std::nullopt;
}

std::optional<std::string> DefaultsStore::string(std::string_view key) const {
    auto found = value(key);
    if (auto s = found ? std::get_if<std::string>(&*found) : nullptr) return *s;
    return std::nullopt;
}

std::optional<DefaultsList> DefaultsStore::list(std::string_view key) const {
    auto found = value(key);
    if (auto l = found ? std::get_if<DefaultsList>(&*found) : nullptr) return *l;
    return std::nullopt;
}

std::optional<DefaultsMap> DefaultsStore::map(std::string_view key) const {
    auto found = value(key);
    if (auto m = found ? std::get_if<DefaultsMap>(&*found) : nullptr) return *m;
    return std::nullopt;
}

bool DefaultsStore::set(const std::string& key, const DefaultsValue& value) { return !change(key, value); }

bool DefaultsStore::remove(const std::string& key) { return !change(key, std::nullopt); }

std::optional<std::string> DefaultsStore::change(const std::string& key, const std::optional<DefaultsValue>& value) {
    if (!isOpen()) return "\"" + domain_ + "\" can't be the name of a settings file";
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    const std::filesystem::path lockFile = file_.parent_path() / (domain_ + ".lock");
    DomainLock lock(lockFile);
    if (!lock.held()) return lockFile.string() + " can't be locked: " + ReadableFile::reason(lock.error());

    QJsonObject object;
    std::string why;
    if (readObject(file_, object, &why) == Read::unusable) return why;
    const QString name = QString::fromStdString(key);
    if (value)
        object.insert(name, toJson(*value));
    else if (!object.contains(name))
        return std::nullopt;
    else
        object.remove(name);

    QByteArray bytes;
    try {
        bytes = json::write(toNode(object), {.pretty = true, .sortKeys = true, .trailingNewline = true});
    } catch (const json::EncodingError&) {
        return "\"" + key + "\" holds a number JSON can't hold";
    }
    QSaveFile out(QString::fromStdString(file_.string()));
    // A short write or a failed flush must not be renamed over the old file.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit())
        return std::nullopt;
    std::string reason = out.errorString().toStdString();
    if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    // Qt writes where a symbolic link leads.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(file_, ec);
    if (!ec) return file_.string() + " leads to " + target.string() + ", which can't be written: " + reason;
    return file_.string() + " can't be written: " + reason;
}

}  // namespace veltrix
