/*
 * Keeps a memory device and its control device in one process-wide object, whose mutex covers each
 * whole transfer. Transfers to the memory address first use up a pending injected failure, then
 * move bytes at a register pointer that later transfers continue from. Control writes set up those
 * failures or reset the state, and do not use one up themselves.
 */
#include "SimI2cBus.h"

namespace harlo::sim {

SimI2cBus& SimI2cBus::instance() {
    static SimI2cBus bus;
    return bus;
}

I2cOutcome SimI2cBus::injected() {
    // Refusals drain before bus errors: after {'N', 1} and {'F', 1}, the first transfer is refused
    // and the second ends in a bus error.
    if (nacks_ > 0) {
        --nacks_;
        return I2cOutcome::AddressNack;
    }
    if (busErrors_ > 0) {
        --busErrors_;
        return I2cOutcome::BusError;
    }
    return I2cOutcome::Ok;
}

void SimI2cBus::control(const std::uint8_t* data, std::size_t count) {
    if (count == 0) return;
    // A lone code byte means one failure; {'N', 0} cancels pending refusals.
    const int n = count > 1 ? data[1] : 1;
    switch (data[0]) {
        case 'N':
            nacks_ = n;
            break;
        case 'F':
            busErrors_ = n;
            break;
        case 'R':
            memory_.fill(0);
            pointer_ = 0;
            nacks_ = 0;
            busErrors_ = 0;
            break;
        default:
            break;
    }
}

I2cTransfer SimI2cBus::write(std::uint16_t address, const std::uint8_t* data, std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (address == kControlAddress) {
        control(data, count);
        return {I2cOutcome::Ok, count};
    }
    if (address != kMemoryAddress) return {I2cOutcome::AddressNack, 0};
    const I2cOutcome outcome = injected();
    if (outcome != I2cOutcome::Ok) return {outcome, 0};
    // An empty write only probes the address: data is not read and the pointer stays.
    if (count == 0) return {};
    pointer_ = data[0];
    // The 8-bit pointer wraps by itself: {0xFF, 1, 2} stores 1 at 255 and 2 at 0.
    for (std::size_t i = 1; i < count; ++i) memory_[pointer_++] = data[i];
    return {I2cOutcome::Ok, count};
}

I2cTransfer SimI2cBus::read(std::uint16_t address, std::uint8_t* data, std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (address != kMemoryAddress) return {I2cOutcome::AddressNack, 0};
    const I2cOutcome outcome = injected();
    if (outcome != I2cOutcome::Ok) return {outcome, 0};
    for (std::size_t i = 0; i < count; ++i) data[i] = memory_[pointer_++];
    return {I2cOutcome::Ok, count};
}

}  // namespace harlo::sim
