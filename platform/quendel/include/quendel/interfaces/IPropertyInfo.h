// A named value handed to a plug-in; the name stays valid until destroy.
#pragma once

namespace quendel::interfaces {

class IPropertyInfo {
public:
    virtual const char* getName() = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IPropertyInfo() = default;
};

}  // namespace quendel::interfaces
