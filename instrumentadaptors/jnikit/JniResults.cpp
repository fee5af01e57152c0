/*
 * Builds the Java objects that natives hand back, and copies Java strings into C++ bytes. The
 * small makers feed newObjectArray, which uses up the local references it is given, so codeResult
 * and textResult leave their caller just the reference of the array. When JNI cannot make an
 * object, the null is passed on and the Java exception stays pending for the Java caller.
 */
#include "jnikit/JniResults.h"

#include <cstring>

namespace harlo::jnikit {

jobject newInteger(JNIEnv* env, int value) {
    jclass cls = env->FindClass("java/lang/Integer");
    if (!cls) return nullptr;
    jmethodID ctor = env->GetMethodID(cls, "<init>", "(I)V");
    jobject result = ctor ? env->NewObject(cls, ctor, static_cast<jint>(value)) : nullptr;
    env->DeleteLocalRef(cls);
    return result;
}

jobjectArray newObjectArray(JNIEnv* env, const std::vector<jobject>& elements) {
    jclass cls = env->FindClass("java/lang/Object");
    jobjectArray array =
        cls ? env->NewObjectArray(static_cast<jsize>(elements.size()), cls, nullptr) : nullptr;
    if (cls) env->DeleteLocalRef(cls);
    // Runs even when the array could not be made, so that the elements' references are deleted in
    // either case. A null element leaves its slot null.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (array) env->SetObjectArrayElement(array, static_cast<jsize>(i), elements[i]);
        if (elements[i]) env->DeleteLocalRef(elements[i]);
    }
    return array;
}

jobjectArray newObjectArray(JNIEnv* env, std::initializer_list<jobject> elements) {
    return newObjectArray(env, std::vector<jobject>(elements));
}

jobjectArray codeResult(JNIEnv* env, int code) {
    return newObjectArray(env, {newInteger(env, code)});
}

jstring bytesToString(JNIEnv* env, const char* data, std::size_t size) {
    // The search is skipped for size 0, where data need not point anywhere. For the four bytes
    // 'O', 'K', 0, 'x' the length becomes 2.
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size;
    std::vector<jchar> chars(length);
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9
    // where char is signed.
    for (std::size_t i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(data[i]);
    return env->NewString(chars.data(), static_cast<jsize>(length));
}

jobjectArray textResult(JNIEnv* env, const char* data, std::size_t size, int endFlag) {
    return newObjectArray(env, {bytesToString(env, data, size), newInteger(env, endFlag)});
}

jintArray intArrayOrNull(JNIEnv* env, const std::vector<int>& values) {
    // This null comes without a Java exception, unlike the null after a failed allocation.
    if (values.empty()) return nullptr;
    jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
    if (!array) return nullptr;
    std::vector<jint> copy(values.begin(), values.end());
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(copy.size()), copy.data());
    return array;
}

jbyteArray newByteArray(JNIEnv* env, const char* data, std::size_t size) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
    // Size 0 gives an empty array, not null.
    if (array && size) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(size),
                                reinterpret_cast<const jbyte*>(data));
    }
    return array;
}

std::optional<std::string> utfBytes(JNIEnv* env, jstring text) {
    if (!text) return std::nullopt;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) return std::nullopt;
    // The copy has to be made before the release, which ends the life of chars.
    std::string bytes(chars, static_cast<std::size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    return bytes;
}

}  // namespace harlo::jnikit
