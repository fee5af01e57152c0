#pragma once

#include <cstdint>

namespace harlo::visa {

// The VISA types and values the adaptor uses, with the names of the VISA standard. On a
// 64-bit build attribute states and addresses are 64 bits wide.
using ViStatus = std::int32_t;
using ViSession = std::uint32_t;
using ViEvent = std::uint32_t;
using ViAttr = std::uint32_t;
using ViEventType = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViJobId = std::uint32_t;
using ViHandler = ViStatus (*)(ViSession vi, ViEventType type, ViEvent event, void* userHandle);

constexpr ViStatus status(std::uint32_t value) {
    return static_cast<ViStatus>(value);
}

constexpr ViStatus VI_SUCCESS = 0;
constexpr ViStatus VI_SUCCESS_TERM_CHAR = status(0x3FFF0005);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = status(0xBFFF0011);
constexpr ViStatus VI_ERROR_INV_OFFSET = status(0xBFFF004E);
constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = status(0xBFFF009E);

constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009;
constexpr ViEventType VI_EVENT_VXI_SIGP = 0x3FFF2020;
constexpr ViEventType VI_EVENT_TRIG = 0xBFFF200A;
constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;
constexpr std::uint16_t VI_HNDLR = 2;

constexpr ViAttr VI_ATTR_STATUS = 0x3FFF4025;
constexpr ViAttr VI_ATTR_RET_COUNT = 0x3FFF4028;
constexpr ViAttr VI_ATTR_JOB_ID = 0x3FFF4006;
constexpr ViAttr VI_ATTR_RECV_TRIG_ID = 0x3FFF4012;
constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171;
constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
constexpr ViAttr VI_ATTR_ASRL_END_IN = 0x3FFF00B3;
constexpr ViAttr VI_ATTR_SUPPRESS_END_EN = 0x3FFF0036;
constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr ViAttr VI_ATTR_TRIG_ID = 0x3FFF0177;
constexpr ViAttr VI_ATTR_SRC_INCREMENT = 0x3FFF0040;
constexpr ViAttr VI_ATTR_DEST_INCREMENT = 0x3FFF0041;
constexpr ViAttr VI_ATTR_RSRC_MANF_ID = 0x3FFF0175;
constexpr ViAttr VI_ATTR_RSRC_IMPL_VERSION = 0x3FFF0003;

constexpr std::uint16_t VI_INTF_ASRL = 4;
constexpr std::uint16_t VI_ASRL_END_NONE = 0;
constexpr std::uint16_t VI_ASRL_END_TERMCHAR = 2;

inline bool succeeded(ViStatus s) {
    return s >= 0;
}
// A read that ended with the message: success or the termination character.
inline bool endedRead(ViStatus s) {
    return s == VI_SUCCESS || s == VI_SUCCESS_TERM_CHAR;
}

}  // namespace harlo::visa

namespace harlo::visa {
// The count or array a native was given does not fit the data (no VISA call is made).
constexpr ViStatus VI_ERROR_USER_BUF = status(0xBFFF0071);
}  // namespace harlo::visa
