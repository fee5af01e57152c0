#pragma once

#include <jni.h>

#include <cstdint>

#include "gpib/GpibAsyncTransfers.h"
#include "gpib/GpibCodes.h"
#include "gpib/GpibDriver.h"

namespace harlo::gpib {

// The natives shared by GpibNI and GpibICS, one adaptor per library. Each method is one Java
// native with the Java arguments in their order (ignored ones are left out). Results follow
// the adaptor conventions: 1, a count or a descriptor on success, minus the driver's error
// number on failure; EARG (-4) for counts and arguments that do not fit the arrays given.
class GpibAdaptor {
public:
    GpibAdaptor(GpibFlavour flavour, std::string libraryName, GpibNotifyCallback completion);

    jint Clear(jint ud);
    jint Close(jint ud);
    jint Create(JNIEnv* env, jint board, jint pad, jint sad, jint eot, jint eos);
    jintArray FindBoards(JNIEnv* env);
    jobjectArray FindInstruments(JNIEnv* env, jintArray boards, jobjectArray queries);
    jbyteArray GetAsyncReadData(JNIEnv* env, jint ud, jint count);
    jdouble GetDouble(jint ud, jint property);
    jstring HwInfo(JNIEnv* env, jint type);
    jint Lines(jint ud, jint line);
    jint PPoll(jint ud);
    jint PPollConfig(jint ud, jint line, jint sense, jint board);
    jobjectArray Read(JNIEnv* env, jint ud, jint count);
    jobjectArray ReadBinary(JNIEnv* env, jint ud, jint count, jint typeCode);
    jint ReadBinaryByteAsync(JNIEnv* env, jobject target, jint ud, jint count);
    jint SPoll(jint ud);
    jint Set(jint ud, jint property, jint value);
    jint SetDouble(jint ud, jint property, jdouble seconds);
    jint StopAsync(jint ud);
    jstring TranslateErrorCode(JNIEnv* env, jint code);
    jint Trigger(jint ud);
    jint Write(JNIEnv* env, jint ud, jstring text, jint count);
    jint WriteBinary(JNIEnv* env, jint ud, jarray data, int typeCode, bool countBytes);
    jint WriteBinaryByteAsync(JNIEnv* env, jobject target, jint ud, jbyteArray data);

    // The driver's completion callback, on a driver thread.
    int OnCompletion(int ud, int sta, int err, long cnt, void* refData);

private:
    jint startAsync(JNIEnv* env, jobject target, jint ud, std::vector<char> buffer, long count,
                    bool read);
    EosState eosState(jint ud, GpibStatus& last);
    bool ics() const { return flavour_ == GpibFlavour::Ics; }

    GpibFlavour flavour_;
    GpibDriver driver_;
    GpibNotifyCallback completion_;
    GpibAsyncTransfers transfers_;
};

// -iberr when the status has ERR, else the given success value.
inline jint resultOf(const GpibStatus& status, jint success) {
    return status.failed() ? -status.err : success;
}

}  // namespace harlo::gpib
