/*
 * Gives the simulated library one set of integer widths, status codes, event types, attribute ids
 * and interface numbers, so that sessions, jobs and events are handled as plain numbers.
 */
#pragma once

#include <cstdint>

namespace harlo::sim::visa {

// The VISA value types and codes the simulated library deals in, as the VISA standard names
// them. On a 64-bit build attribute states and addresses are 64 bits wide.
using ViStatus = std::int32_t;
using ViObject = std::uint32_t;
using ViSession = std::uint32_t;
using ViFindList = std::uint32_t;
using ViEvent = std::uint32_t;
using ViAttr = std::uint32_t;
using ViEventType = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViJobId = std::uint32_t;
using ViBusAddress = std::uint64_t;
using ViBusSize = std::uint64_t;
using ViHandler = ViStatus (*)(ViSession vi, ViEventType type, ViEvent event, void* userHandle);

// Lets codes be written in their usual hexadecimal form although ViStatus is signed. A value with
// the top bit set turns negative: 0xBFFF0015 becomes -1073807339.
constexpr ViStatus code(std::uint32_t value) {
    return static_cast<ViStatus>(value);
}

constexpr ViStatus kSuccess = 0;
// Success codes can be positive, as this one and the next are, so test for a failure with status <
// 0, not status != 0.
constexpr ViStatus kSuccessTermChar = code(0x3FFF0005);
constexpr ViStatus kSuccessMaxCnt = code(0x3FFF0006);
constexpr ViStatus kErrorInvObject = code(0xBFFF000E);
constexpr ViStatus kErrorRsrcNotFound = code(0xBFFF0011);
constexpr ViStatus kErrorTimeout = code(0xBFFF0015);
constexpr ViStatus kErrorUnsupportedAttr = code(0xBFFF001D);
constexpr ViStatus kErrorReadOnlyAttr = code(0xBFFF001E);
constexpr ViStatus kErrorInvOffset = code(0xBFFF004E);
constexpr ViStatus kErrorInvJobId = code(0xBFFF006E);
constexpr ViStatus kErrorUnsupportedOper = code(0xBFFF0067);
constexpr ViStatus kErrorAbort = code(0xBFFF0072);
constexpr ViStatus kErrorInvExpr = code(0xBFFF0012);

constexpr ViEventType kEventIoCompletion = 0x3FFF2009;
constexpr ViEventType kEventVxiSignal = 0x3FFF2020;
constexpr ViEventType kEventTrigger = 0xBFFF200A;
// Accepted by enableEvent for switching off, where it clears the session's whole set of enabled
// events.
constexpr ViEventType kAllEnabledEvents = 0x3FFF7FFF;
// The one mechanism enableEvent accepts; others get kErrorUnsupportedOper.
constexpr std::uint16_t kMechanismHandler = 2;

constexpr ViAttr kAttrStatus = 0x3FFF4025;
constexpr ViAttr kAttrRetCount = 0x3FFF4028;
constexpr ViAttr kAttrJobId = 0x3FFF4006;
constexpr ViAttr kAttrRecvTrigId = 0x3FFF4012;
constexpr ViAttr kAttrTimeout = 0x3FFF001A;
constexpr ViAttr kAttrTermChar = 0x3FFF0018;
constexpr ViAttr kAttrTermCharEnabled = 0x3FFF0038;
constexpr ViAttr kAttrSerialEndIn = 0x3FFF00B3;
constexpr ViAttr kAttrSerialAvailable = 0x3FFF00AC;
constexpr ViAttr kAttrIntfType = 0x3FFF0171;
constexpr ViAttr kAttrManufacturerId = 0x3FFF0175;
constexpr ViAttr kAttrImplVersion = 0x3FFF0003;

// The type changes behaviour: kSerial sessions have no END to stop a read, and installHandler
// takes a VXI signal handler on kVxi sessions alone.
enum InterfaceType : std::uint16_t {
    kGpib = 1,
    kVxi = 2,
    kGpibVxi = 3,
    kSerial = 4,
    kPxi = 5,
    kTcpip = 6,
    kUsb = 7,
};

}  // namespace harlo::sim::visa
