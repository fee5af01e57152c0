// A message from a plug-in to the framework; its strings stay valid until destroy.
#pragma once

namespace quendel::interfaces {

class IMessageInfo {
public:
    virtual const char* getType() = 0;
    virtual const char* getId() = 0;
    virtual const char* getText() = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IMessageInfo() = default;
};

}  // namespace quendel::interfaces
