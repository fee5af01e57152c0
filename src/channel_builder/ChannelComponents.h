#pragma once

#include "channel_builder/CBComponent.h"
#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>
#include <vector>

namespace cb_data {

// The cascade list of one DOVEL channel document as objects, in document order.
class ChannelComponents : public harlo::LoggableObject {
public:
    using List = std::vector<std::shared_ptr<CBComponent>>;

    explicit ChannelComponents(std::shared_ptr<harlo::Logger> logger);

    // Null for an element that is not "DOVEL" or has no CascadeList; unknown children and
    // blocks of an unknown kind are logged and left out.
    static std::unique_ptr<ChannelComponents> Read(const QDomElement& dovel,
                                                   const std::shared_ptr<harlo::Logger>& logger);

    QDomElement ToDom(QDomDocument& document);
    // 0 failed, 1 accepted with files out of reach, 2 fine: the smallest answer of the blocks.
    int Validate(const CbRunSettings& settings);
    bool ResolvePaths(const CbRunSettings& settings);
    bool ReplaceSplitVariables(const CbRunSettings& settings, int split,
                               const harlo::SplitVariablesTable* table);
    // Replaces each model file name by the SHA-1 of the file's bytes, so a key over the
    // cascade follows the contents, not the place, of the files.
    bool HashComponentFiles(const CbRunSettings& settings);

    List& components() { return components_; }

private:
    List components_;
};

// Puts a cascade list built from the components in place of the first CascadeList of the
// DOVEL element; false when there are no components or no CascadeList to replace.
bool WriteCascadeList(QDomDocument& document, QDomElement dovel, ChannelComponents* components);

}  // namespace cb_data
