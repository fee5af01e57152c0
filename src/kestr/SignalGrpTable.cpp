/*
 * Derives a table's name and two alias names from its numeric type, and looks the alias paths up
 * in the owner's store on each call; without an owner or a store the path is empty.
 */
#include "kestr/SignalGrpTable.h"

#include "kestr/KestrData.h"
#include "kestr/KestrKeywords.h"

namespace kestr {

SignalGrpTable::SignalGrpTable(std::shared_ptr<harlo::Logger> logger, int type, KestrData* owner)
    : harlo::LoggableObject(std::move(logger)),
      type_(type),
      name_(tableTypeName(type)),
      owner_(owner),
      riseAlias_(tableRiseAlias(type)),
      fallAlias_(tableFallAlias(type)) {}

QString SignalGrpTable::RiseAliasPath() const {
    return owner_ && owner_->aliases() ? owner_->aliases()->Path(riseAlias_) : QString();
}

QString SignalGrpTable::FallAliasPath() const {
    return owner_ && owner_->aliases() ? owner_->aliases()->Path(fallAlias_) : QString();
}

}  // namespace kestr
