#pragma once

#include <jni.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace harlo::jnikit {

// java/lang/Integer made with its (I)V constructor.
jobject newInteger(JNIEnv* env, int value);

// Object[] of the given elements; the elements' local references are deleted here.
jobjectArray newObjectArray(JNIEnv* env, std::initializer_list<jobject> elements);
jobjectArray newObjectArray(JNIEnv* env, const std::vector<jobject>& elements);

// Object[1] {Integer code}: the failure form of the read results.
jobjectArray codeResult(JNIEnv* env, int code);

// Instrument bytes as a Java text: they end at the first zero byte and each byte is one
// ISO-8859-1 character, so no byte sequence can be mistaken for modified UTF-8.
jstring bytesToString(JNIEnv* env, const char* data, std::size_t size);

// Object[2] {String text, Integer end flag}.
jobjectArray textResult(JNIEnv* env, const char* data, std::size_t size, int endFlag);

// int[] of the values, or null when there are none.
jintArray intArrayOrNull(JNIEnv* env, const std::vector<int>& values);

jbyteArray newByteArray(JNIEnv* env, const char* data, std::size_t size);

// The modified UTF-8 bytes of a Java string (released at once), or nothing for null.
std::optional<std::string> utfBytes(JNIEnv* env, jstring text);

}  // namespace harlo::jnikit
