/*
 * Holds a message's type, id and text as strings of its own and hands out pointers into them,
 * which stay valid until destroy. Since destroy deletes the object, it must have been created with
 * new. ErrorInfo fixes the type to "error".
 */
#include "streamkit/MessageInfo.h"

namespace quendel::kit::device {

MessageInfo::MessageInfo(const char* type, const char* id, const char* text)
    : type_(type), id_(id), text_(text) {}

MessageInfo::~MessageInfo() = default;

const char* MessageInfo::getType() {
    return type_.c_str();
}

const char* MessageInfo::getId() {
    return id_.c_str();
}

const char* MessageInfo::getText() {
    return text_.c_str();
}

void MessageInfo::destroy() {
    delete this;
}

ErrorInfo::ErrorInfo(const char* id, const char* text) : MessageInfo("error", id, text) {}

ErrorInfo::~ErrorInfo() = default;

const char* ErrorInfo::getType() {
    return MessageInfo::getType();
}

const char* ErrorInfo::getId() {
    return MessageInfo::getId();
}

const char* ErrorInfo::getText() {
    return MessageInfo::getText();
}

void ErrorInfo::destroy() {
    delete this;
}

}  // namespace quendel::kit::device
