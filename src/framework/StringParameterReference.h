#pragma once

#include <QString>

#include <list>
#include <memory>

namespace harlo {

// One text parameter of a project document that may hold a file path; reads and writes the
// document in place. Kept beside the project interface, which hands lists of them out.
class StringParameterReference {
public:
    virtual ~StringParameterReference() = default;
    virtual QString value() const = 0;
    virtual void setValue(const QString& value) = 0;
};

using StringParameterReferenceList = std::list<std::unique_ptr<StringParameterReference>>;

}  // namespace harlo
