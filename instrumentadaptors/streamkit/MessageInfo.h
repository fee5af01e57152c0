// Messages a plug-in hands to the framework.
#pragma once

#include <string>

#include "quendel/interfaces/IMessageInfo.h"

namespace quendel::kit::device {

// The destructor is protected, so outside code can neither put a message on the stack nor delete
// it directly; destroy is the way to release one.
class MessageInfo : public quendel::interfaces::IMessageInfo {
public:
    // None of the three may be null, since each initialises a std::string.
    MessageInfo(const char* type, const char* id, const char* text);

    const char* getType() override;
    const char* getId() override;
    const char* getText() override;
    void destroy() override;

protected:
    ~MessageInfo() override;

private:
    std::string type_;
    std::string id_;
    std::string text_;
};

class ErrorInfo : public MessageInfo {
public:
    ErrorInfo(const char* id, const char* text);

    const char* getType() override;
    const char* getId() override;
    const char* getText() override;
    void destroy() override;

protected:
    ~ErrorInfo() override;
};

}  // namespace quendel::kit::device
