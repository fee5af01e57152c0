#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A named registry of pointers it does not own, with a key order kept by the caller.
template <typename T>
class NamedMap {
public:
    explicit NamedMap(const QString& name) : name_(name) {}

    const QString& name() const { return name_; }
    void insert(const QString& key, T* item) { items_.insert(key, item); }
    void appendKey(const QString& key) { keys_.append(key); }
    const QStringList& keys() const { return keys_; }
    T* value(const QString& key) const { return items_.value(key, nullptr); }
    QHash<QString, T*>& hash() { return items_; }
    void remove(const QString& key) { items_.remove(key); }

private:
    QString name_;
    QStringList keys_;
    QHash<QString, T*> items_;
};
