// The NI-845x calls used for SPI, as our plug-in and gateway call them.
#pragma once

#include <cstdint>

// C linkage gives the calls plain symbol names, and default visibility exports them. The
// definitions in SimNi845xSpi.cpp take both from these declarations, so that source must include
// this header and keep the parameter types identical.
#define NI845X_API extern "C" __attribute__((visibility("default")))

using NiHandle = std::uint32_t;

// Resource names fit in this many bytes, terminator included.
constexpr int kNi845xResourceSize = 256;

// firstDevice must have room for kNi845xResourceSize bytes, as must nextDevice below. This call
// returns the first name and ni845xFindDeviceNext the other numberFound - 1; the find handle stays
// registered until it is closed.
NI845X_API std::int32_t ni845xFindDevice(char* firstDevice, NiHandle* findHandle,
                                         std::uint32_t* numberFound);
NI845X_API std::int32_t ni845xFindDeviceNext(NiHandle findHandle, char* nextDevice);
NI845X_API std::int32_t ni845xCloseFindDeviceHandle(NiHandle findHandle);
NI845X_API std::int32_t ni845xOpen(const char* resource, NiHandle* deviceHandle);
NI845X_API std::int32_t ni845xClose(NiHandle deviceHandle);
// Writes nothing when text is null or size is not positive.
NI845X_API void ni845xStatusToString(std::int32_t status, std::int32_t size, char* text);
NI845X_API std::int32_t ni845xSpiConfigurationOpen(NiHandle* configuration);
NI845X_API std::int32_t ni845xSpiConfigurationClose(NiHandle configuration);
NI845X_API std::int32_t ni845xSpiConfigurationSetChipSelect(NiHandle configuration,
                                                            std::uint32_t chipSelect);
NI845X_API std::int32_t ni845xSpiConfigurationGetClockRate(NiHandle configuration,
                                                           std::uint16_t* kHz);
NI845X_API std::int32_t ni845xSpiConfigurationSetClockRate(NiHandle configuration,
                                                           std::uint16_t kHz);
NI845X_API std::int32_t ni845xSpiConfigurationSetClockPhase(NiHandle configuration,
                                                            std::int32_t phase);
NI845X_API std::int32_t ni845xSpiConfigurationSetClockPolarity(NiHandle configuration,
                                                               std::int32_t polarity);
NI845X_API std::int32_t ni845xSpiConfigurationSetPort(NiHandle configuration, std::uint8_t port);
// Sending and receiving happen together, so there is no separate read length: readData needs room
// for writeSize bytes, and readSize is output only.
NI845X_API std::int32_t ni845xSpiWriteRead(NiHandle deviceHandle, NiHandle configuration,
                                           std::uint32_t writeSize, std::uint8_t* writeData,
                                           std::uint32_t* readSize, std::uint8_t* readData);

// Test controls of the simulation.
NI845X_API void simNi845xReset(int devices);
// The next transfer returns status; when readCount is not negative it is reported as read.
NI845X_API void simNi845xFailNextTransfer(std::int32_t status, std::int64_t readCount);
// Gives the writeSize of the latest ni845xSpiWriteRead, successful or not, and 0 after a reset.
NI845X_API std::uint32_t simNi845xLastWriteSize();
NI845X_API int simNi845xOpenFindHandles();
