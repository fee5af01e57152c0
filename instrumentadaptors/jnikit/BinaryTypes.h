#pragma once

#include <jni.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace harlo::jnikit {

// Type codes of binary reads and writes, shared by the GPIB and VISA adaptors.
enum class BinaryType : int { Byte = 0, Short = 1, Int = 2, Float = 3, Double = 4, Char = 5 };

// Bytes per element of a type code; 0 for a code that names no type.
int elementSize(int typeCode);

// A new Java array of the type with length elements; the first bytes.size() / size elements
// are taken from bytes in memory order, the rest stay zero. Null for an unknown code.
jarray newTypedArray(JNIEnv* env, int typeCode, jsize length, const std::vector<char>& bytes);

// A copy of the elements of a Java array of the type, in memory order; nothing for a null
// array. The copy belongs to the caller, so no transfer depends on the Java array afterwards.
std::optional<std::vector<char>> arrayBytes(JNIEnv* env, jarray array, BinaryType type);

}  // namespace harlo::jnikit
