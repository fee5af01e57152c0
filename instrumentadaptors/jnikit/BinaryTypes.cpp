/*
 * Converts between raw bytes and Java primitive arrays, choosing the JNI calls by a type code.
 * elementSize is the common base: it turns byte counts into element counts for newTypedArray and
 * the reverse for arrayBytes. Bytes are copied in the machine's own order with no swapping, so
 * data in another order must be converted elsewhere. A new type needs a case in all three
 * functions.
 */
#include "jnikit/BinaryTypes.h"

namespace harlo::jnikit {

// BinaryType has a fixed underlying type, so casting any int is well defined; a code such as 9
// matches no case and gives 0.
int elementSize(int typeCode) {
    switch (static_cast<BinaryType>(typeCode)) {
        case BinaryType::Byte:
            return 1;
        case BinaryType::Short:
            return 2;
        case BinaryType::Int:
            return 4;
        case BinaryType::Float:
            return 4;
        case BinaryType::Double:
            return 8;
        case BinaryType::Char:
            return 2;
    }
    return 0;
}

jarray newTypedArray(JNIEnv* env, int typeCode, jsize length, const std::vector<char>& bytes) {
    const int size = elementSize(typeCode);
    // Rejects unknown codes before the division below, which would otherwise divide by zero.
    if (size == 0 || length < 0) return nullptr;
    // Only whole elements count: 10 bytes of Int give 2 elements and the last 2 bytes are dropped.
    // With a length of 5, the other 3 elements stay zero.
    jsize whole = static_cast<jsize>(bytes.size() / static_cast<std::size_t>(size));
    // Surplus bytes are ignored: 12 bytes of Short hold 6 elements, but a length of 4 takes 4.
    // Without the limit the region copy would raise ArrayIndexOutOfBoundsException.
    if (whole > length) whole = length;
    const void* data = bytes.data();
    switch (static_cast<BinaryType>(typeCode)) {
        case BinaryType::Byte: {
            jbyteArray a = env->NewByteArray(length);
            // If the allocation fails, the copy is skipped and null is returned with
            // OutOfMemoryError pending; the other cases do the same.
            if (a) env->SetByteArrayRegion(a, 0, whole, static_cast<const jbyte*>(data));
            return a;
        }
        case BinaryType::Short: {
            jshortArray a = env->NewShortArray(length);
            if (a) env->SetShortArrayRegion(a, 0, whole, static_cast<const jshort*>(data));
            return a;
        }
        case BinaryType::Int: {
            jintArray a = env->NewIntArray(length);
            if (a) env->SetIntArrayRegion(a, 0, whole, static_cast<const jint*>(data));
            return a;
        }
        case BinaryType::Float: {
            jfloatArray a = env->NewFloatArray(length);
            if (a) env->SetFloatArrayRegion(a, 0, whole, static_cast<const jfloat*>(data));
            return a;
        }
        case BinaryType::Double: {
            jdoubleArray a = env->NewDoubleArray(length);
            if (a) env->SetDoubleArrayRegion(a, 0, whole, static_cast<const jdouble*>(data));
            return a;
        }
        case BinaryType::Char: {
            jcharArray a = env->NewCharArray(length);
            if (a) env->SetCharArrayRegion(a, 0, whole, static_cast<const jchar*>(data));
            return a;
        }
    }
    return nullptr;
}

// The type must be the array's real element type, because the static_casts below check nothing. An
// empty array gives an empty vector, which differs from the nothing given for null.
std::optional<std::vector<char>> arrayBytes(JNIEnv* env, jarray array, BinaryType type) {
    if (!array) return std::nullopt;
    const jsize length = env->GetArrayLength(array);
    std::vector<char> bytes(static_cast<std::size_t>(length) *
                            static_cast<std::size_t>(elementSize(static_cast<int>(type))));
    void* data = bytes.data();
    // The region calls copy straight into the vector, so there are no pinned elements to release.
    switch (type) {
        case BinaryType::Byte:
            env->GetByteArrayRegion(static_cast<jbyteArray>(array), 0, length,
                                    static_cast<jbyte*>(data));
            break;
        case BinaryType::Short:
            env->GetShortArrayRegion(static_cast<jshortArray>(array), 0, length,
                                     static_cast<jshort*>(data));
            break;
        case BinaryType::Int:
            env->GetIntArrayRegion(static_cast<jintArray>(array), 0, length,
                                   static_cast<jint*>(data));
            break;
        case BinaryType::Float:
            env->GetFloatArrayRegion(static_cast<jfloatArray>(array), 0, length,
                                     static_cast<jfloat*>(data));
            break;
        case BinaryType::Double:
            env->GetDoubleArrayRegion(static_cast<jdoubleArray>(array), 0, length,
                                      static_cast<jdouble*>(data));
            break;
        case BinaryType::Char:
            env->GetCharArrayRegion(static_cast<jcharArray>(array), 0, length,
                                    static_cast<jchar*>(data));
            break;
    }
    return bytes;
}

}  // namespace harlo::jnikit
