#pragma once
// Property lists through libplist, owned by a small handle so every early
// return frees the tree.

#include <plist/plist.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

class Plist {
public:
    Plist() = default;
    explicit Plist(plist_t node) : node_(node) {}
    Plist(const Plist&) = delete;
    Plist& operator=(const Plist&) = delete;
    Plist(Plist&& o) noexcept : node_(o.node_) { o.node_ = nullptr; }
    Plist& operator=(Plist&& o) noexcept;
    ~Plist();

    static Plist dict();
    // XML or binary; empty when the bytes are no property list.
    static Plist parse(const QByteArray& bytes);
    static Plist readFile(const QString& path);

    explicit operator bool() const { return node_ != nullptr; }
    plist_t get() const { return node_; }
    bool isDict() const;

    QByteArray toXml() const;
    // Written whole through a temporary file.
    bool writeFile(const QString& path) const;

    // Dictionary access on this node (which must be a dictionary).
    void set(const char* key, const QString& value);
    void set(const char* key, std::int64_t value);
    void set(const char* key, bool value);
    void setNode(const char* key, plist_t value);  // takes ownership of value

private:
    plist_t node_ = nullptr;
};

// Reads that treat a missing key or a value of another kind as absent.
std::optional<QString> plistString(plist_t dict, const char* key);
std::optional<std::int64_t> plistInteger(plist_t dict, const char* key);
// An array of strings under key; values of other kinds are skipped.
QStringList plistStrings(plist_t dict, const char* key);
QString plistNodeString(plist_t node);  // a string node's text, else empty

plist_t plistStringArray(const QStringList& values);

}  // namespace standin
