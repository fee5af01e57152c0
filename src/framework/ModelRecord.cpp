/*
 * Fills a name-to-parameter table whose records are deleted when replaced and when the model goes.
 */
#include "framework/ModelRecord.h"

ModelRecord::ModelRecord(const QString& name, const QString& toolScope)
    : toolScope_(toolScope.split(QLatin1Char(':'), Qt::KeepEmptyParts)), name_(name) {}

ModelRecord::~ModelRecord() {
    qDeleteAll(params_);
}

void ModelRecord::insert(const QString& name, ParamRecord* record) {
    ParamRecord* previous = params_.value(name, nullptr);
    // Inserting the stored pointer again must not free it.
    if (previous && previous != record) delete previous;
    params_.insert(name, record);
}
