// The audio libraries' own logging, quiet unless the user asks for it. Where no audio output opens
// (a machine without a sound card, a server, a test under Xvfb), OpenAL Soft prints its errors
// ("(EE) ... Could not open playback device") and ALSA about ten lines of configuration complaints
// to standard error, although the caller learns of the failure from the exception it gets and a
// game may well go on silent. So OpenAL's log level (ALSOFT_LOGLEVEL) is 0 unless the user set it,
// and ALSA's messages, errors of the audio output, are shown when OpenAL's errors are: at every
// level but 0.
#include <dlfcn.h>

#include <cstdlib>

namespace {

// ALSA's snd_lib_error_handler_t; a null handler restores ALSA's own, which prints.
using alsa_error_handler = void (*)(char const* file, int line, char const* function, int error, char const* format,
                                    ...);
using alsa_set_handler = int (*)(alsa_error_handler);

void drop_alsa_message(char const*, int, char const*, int, char const*, ...) {}

// Set up when the library loads, before any of its functions can reach OpenAL, which reads its
// log level when it is first used.
class quiet_audio_logs {
public:
    quiet_audio_logs() {
        char const* const level = std::getenv("ALSOFT_LOGLEVEL");
        if (!level)
            setenv("ALSOFT_LOGLEVEL", "0", 0);
        // OpenAL takes the levels 0 to 4 and keeps its own (errors) for any other value.
        else if (std::strtol(level, nullptr, 0) != 0)
            return;
        // OpenAL reaches ALSA through the shared library of this name, linked or loaded later:
        // loading it here gives both the one instance, whose handler is then set.
        alsa_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (alsa_)
            set_handler_ = reinterpret_cast<alsa_set_handler>(dlsym(alsa_, "snd_lib_error_set_handler"));
        if (set_handler_)
            set_handler_(drop_alsa_message);
    }

    // ALSA may stay loaded after this library is gone: it must not keep a handler in unloaded code.
    ~quiet_audio_logs() {
        if (set_handler_)
            set_handler_(nullptr);
        if (alsa_)
            dlclose(alsa_);
    }

    quiet_audio_logs(quiet_audio_logs const&) = delete;
    quiet_audio_logs& operator=(quiet_audio_logs const&) = delete;

private:
    void* alsa_ = nullptr;
    alsa_set_handler set_handler_ = nullptr;
};

quiet_audio_logs const quiet;

}  // namespace
