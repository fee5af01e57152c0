/*
 * Ties a model's name and colon-split tool scope to heap-allocated parameter records, which insert
 * takes over and the destructor frees.
 */
#pragma once

#include "framework/ParamRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

// A model of a component with its parameter records (owned) and its selected flag.
class ModelRecord {
public:
    ModelRecord(const QString& name, const QString& toolScope);
    virtual ~ModelRecord();
    // A copy would delete the same records a second time.
    ModelRecord(const ModelRecord&) = delete;
    ModelRecord& operator=(const ModelRecord&) = delete;

    const QString& name() const { return name_; }
    const QStringList& toolScope() const { return toolScope_; }
    // Returns a copy of the hash, but its pointers still belong to this model.
    QHash<QString, ParamRecord*> params() const { return params_; }
    void insert(const QString& name, ParamRecord* record);
    void setSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }

private:
    QStringList toolScope_;
    bool selected_ = false;
    QHash<QString, ParamRecord*> params_;
    QString name_;
};
