#pragma once

#include <jni.h>

#include <optional>
#include <string>

#include "gpib/SiclLibrary.h"

namespace harlo::gpib {

// The natives of GpibAGILENT over Agilent SICL. Each method is one Java native with the Java
// arguments in their order (ignored ones are left out). Results: 1, a count or a session on
// success, minus the SICL error number of the first failing call; -100 for a timeout above
// 1000 s and kSiclBadArgument for counts and values that do not fit what they describe.
class SiclAdaptor {
public:
    explicit SiclAdaptor(std::string libraryName) : sicl_(std::move(libraryName)) {}

    jint Clear(jint id);
    jint Close(jint id);
    jint Create(jint board, jint pad, jint sad, jdouble seconds);
    jintArray FindBoards(JNIEnv* env);
    jobjectArray FindInstruments(JNIEnv* env);
    jdouble GetDouble(jint id, jint property);
    jstring HwInfo(JNIEnv* env, jint type);
    jint Lines(jint board, jint line);
    jint PPoll(jint id);
    jint PPollConfig(jint id, jint line, jint sense, jint board);
    jobjectArray Read(JNIEnv* env, jint id, jint count);
    jobjectArray ReadBinary(JNIEnv* env, jint id, jint count, jint typeCode);
    jint SPoll(jint id);
    jint Set(JNIEnv* env, jobject self, jint id, jint property, jint value);
    jint SetDouble(jint id, jdouble seconds);
    jstring TranslateErrorCode(JNIEnv* env, jint code);
    jint Trigger(jint id);
    jint Write(JNIEnv* env, jint id, jstring text, jint count, jint end);
    jint WriteBinary(JNIEnv* env, jint id, jarray data, int typeCode, jint end);

private:
    // 1, -100 or -error, as SetDouble answers.
    jint setTimeout(jint id, jdouble seconds);
    // The gpib logical units in list order, or nothing when the list fails.
    std::optional<std::vector<int>> gpibUnits();

    SiclLibrary sicl_;
};

constexpr int kSiclBadArgument = -4;

// The text of an adaptor code, from the AGILENT table.
std::string siclErrorText(int code);

// The poll-configuration value for line 0-8 and sense 0-1 (-1 for line 0), or nothing.
std::optional<int> siclPollValue(int line, int sense);

// Whether line 1-8 is asserted in a bus-lines word.
bool siclLineAsserted(int linesWord, int line);

// Whole milliseconds of a timeout in seconds, or nothing for a negative or non-finite one.
std::optional<long> siclTimeoutMs(double seconds);

}  // namespace harlo::gpib
