#pragma once

#include <jni.h>

#include "simulated/EchoInstrument.h"

namespace harlo::simulated {

// The reads, writes and asynchronous transfers that the simulated GPIB and VISA back ends
// share, over one echo instrument. Completions call queueAction on the calling thread.
constexpr int kNoData = -2;
constexpr int kUnexpectedProperty = -1;
constexpr int kNoBuffer = 0;  // read as "board not installed": Create was not called
constexpr int kBadCount = -4;

jobjectArray readText(JNIEnv* env, EchoInstrument& echo, jint count);
jobjectArray readBinary(JNIEnv* env, EchoInstrument& echo, jint count, jint typeCode);
jint writeText(JNIEnv* env, EchoInstrument& echo, jstring text, jint count);
// Returns bytes appended.
jint writeBinary(JNIEnv* env, EchoInstrument& echo, jarray data, int typeCode);
// Takes the bytes for an asynchronous read and tells target: 1 or 0, then the count.
jint readAsync(JNIEnv* env, EchoInstrument& echo, jobject target, jint count);
// Appends the bytes and tells target: 2, then 0.
jint writeAsync(JNIEnv* env, EchoInstrument& echo, jobject target, jbyteArray data);
jbyteArray asyncReadData(JNIEnv* env, EchoInstrument& echo, jint count);
jstring errorText(JNIEnv* env, jint code, bool visa);

}  // namespace harlo::simulated
