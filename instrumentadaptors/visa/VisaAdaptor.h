#pragma once

#include <jni.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "jnikit/GlobalRef.h"
#include "visa/VisaLibrary.h"
#include "visa/VisaProperties.h"

namespace harlo::visa {

// The natives shared by VisaNI, VisaAGILENT and VisaTEK, one adaptor per library. Each method
// is one Java native with its Java arguments in order (ignored ones left out). Results follow
// the adaptor conventions: 1, a count or a handle on success, the VISA status on failure;
// VI_ERROR_USER_BUF for counts and arrays that do not fit the data given.
class VisaAdaptor {
public:
    VisaAdaptor(VisaFlavour flavour, std::string libraryName, ViHandler handler);

    jintArray Create(JNIEnv* env, jobject target, jstring resource);
    jint Close(jint vi, jint rm);
    jint EnableAction(jint vi, jint action, jint state);
    jint Clear(jint vi);
    jobjectArray Find(JNIEnv* env, const std::string& expression);
    jobjectArray Find(JNIEnv* env, jstring expression);
    jint Get(jint vi, jint property);
    jstring GetStringProp(JNIEnv* env, jint vi, jint property);
    jobjectArray GetAliasInfo(JNIEnv* env, jstring resource);
    jint GetVendor();
    jobject HardwareInfo(JNIEnv* env, jint type);
    jobjectArray Read(JNIEnv* env, jint vi, jint count);
    jobjectArray ReadBinary(JNIEnv* env, jint vi, jint count, jint typeCode);
    jint ReadBinaryByteAsync(jint vi, jint count);
    jbyteArray GetAsyncReadData(JNIEnv* env, jint vi, jint count);
    jint StopAsync(jint vi, jint job);
    jint Write(JNIEnv* env, jint vi, jstring text, jint count);
    jint WriteBinary(JNIEnv* env, jint vi, jarray data, int typeCode, bool countBytes);
    jint WriteBinaryByteAsync(JNIEnv* env, jint vi, jbyteArray data);
    jint SPoll(jint vi);
    jint Set(jint vi, jint property, jint value);
    jint Trigger(jint vi);
    jstring TranslateErrorCode(JNIEnv* env, jint vi, jint status);
    jlong MapAddress(jint vi, jint space, jlong offset, jint size);
    jint UnMapAddress(jint vi);
    jobjectArray MemRead(JNIEnv* env, jint vi, jint space, jlong offset, jint count, jint width);
    jint MemWrite(JNIEnv* env, jint vi, jint space, jarray data, jlong offset, int width);
    jobject MemoryPeek(JNIEnv* env, jint vi, jint width, jlong address, jlong index);
    void MemoryPoke(jint vi, int width, jlong address, jlong offset, jint value);

    // The event handler, on a VISA thread.
    ViStatus OnEvent(ViSession vi, ViEventType type, ViEvent event, void* user);

private:
    // What the adaptor keeps for one open session: the target's global reference (the
    // handlers' user datum), the buffers of running jobs (each lives until its completion or
    // until the session is closed), the bytes of the last finished read, and the mapped window.
    struct Session {
        jnikit::GlobalRef target;
        std::map<ViJobId, std::pair<bool, std::vector<char>>> jobs;  // read?, buffer
        std::vector<std::vector<char>> unheardWrites;                // no completion will free them
        std::vector<char> delivered;
        std::uint64_t mapBase = 0;
        std::uint64_t mapSize = 0;
    };

    ViStatus store(ViStatus s) {
        lastStatus_.store(s);
        return s;
    }
    jint negativeLast(jint otherwise) const {
        const ViStatus last = lastStatus_.load();
        return last < 0 ? last : otherwise;
    }
    bool tek() const { return flavour_ == VisaFlavour::Tek; }
    jint startAsync(ViSession vi, std::vector<char> buffer, bool read);
    jobjectArray tekAliasInfo(JNIEnv* env, const std::string& name);
    bool inWindow(ViSession vi, std::uint64_t address, std::uint64_t bytes);

    VisaFlavour flavour_;
    VisaLibrary library_;
    ViHandler handler_;
    std::atomic<ViStatus> lastStatus_{VI_SUCCESS};
    // Held across the start of a job and its registration, so that a completion arriving on a
    // VISA thread in between finds the job.
    std::recursive_mutex mutex_;
    std::map<ViSession, Session> sessions_;
};

}  // namespace harlo::visa
