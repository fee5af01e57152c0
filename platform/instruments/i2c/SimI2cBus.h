#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace harlo::sim {

// How one transfer on the simulated bus ended.
enum class I2cOutcome { Ok, AddressNack, BusError };

struct I2cTransfer {
    I2cOutcome outcome = I2cOutcome::Ok;
    std::size_t count = 0;  // bytes that went over the bus
};

// One I2C bus shared by every simulated adapter of the process. It carries:
// - a memory device at kMemoryAddress: 256 bytes behind a one-byte register pointer; a write's
//   first byte sets the pointer and further bytes are stored, a read returns bytes from the
//   pointer; the pointer advances and wraps;
// - a control device at kControlAddress that steers the memory device, so tests reach it
//   through the adaptors: {'N', n} the next n transfers are not acknowledged, {'F', n} the
//   next n transfers end in a bus error, {'R'} memory and pointer back to zero.
// Any other address is not acknowledged.
class SimI2cBus {
public:
    static constexpr std::uint16_t kMemoryAddress = 0x50;
    static constexpr std::uint16_t kControlAddress = 0x08;

    static SimI2cBus& instance();

    I2cTransfer write(std::uint16_t address, const std::uint8_t* data, std::size_t count);
    I2cTransfer read(std::uint16_t address, std::uint8_t* data, std::size_t count);

private:
    I2cOutcome injected();
    void control(const std::uint8_t* data, std::size_t count);

    std::mutex mutex_;
    std::array<std::uint8_t, 256> memory_{};
    std::uint8_t pointer_ = 0;
    int nacks_ = 0;
    int busErrors_ = 0;
};

}  // namespace harlo::sim
