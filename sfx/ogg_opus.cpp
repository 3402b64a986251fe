// Ogg Opus decoding over opusfile. The whole stream is decoded before anything is returned, so a
// damaged or cut stream gives an error and never a partial sample.
#include "sfx/ogg_opus.h"

#include <opusfile.h>

#include <memory>
#include <string>

namespace tov::sfx {

namespace {

char const* opus_error_name(int code) {
    switch (code) {
    case OP_FALSE: return "OP_FALSE";
    case OP_EOF: return "OP_EOF";
    case OP_HOLE: return "OP_HOLE";
    case OP_EREAD: return "OP_EREAD";
    case OP_EFAULT: return "OP_EFAULT";
    case OP_EIMPL: return "OP_EIMPL";
    case OP_EINVAL: return "OP_EINVAL";
    case OP_ENOTFORMAT: return "OP_ENOTFORMAT";
    case OP_EBADHEADER: return "OP_EBADHEADER";
    case OP_EVERSION: return "OP_EVERSION";
    case OP_ENOTAUDIO: return "OP_ENOTAUDIO";
    case OP_EBADPACKET: return "OP_EBADPACKET";
    case OP_EBADLINK: return "OP_EBADLINK";
    case OP_ENOSEEK: return "OP_ENOSEEK";
    case OP_EBADTIMESTAMP: return "OP_EBADTIMESTAMP";
    default: return "unknown opusfile error";
    }
}

[[noreturn]] void fail(char const* stage, int code) {
    throw tov::error(std::string("Failed to ") + stage + " Ogg Opus data: " + opus_error_name(code) + " (" +
                     std::to_string(code) + ").");
}

[[noreturn]] void fail_too_long() {
    throw tov::error("Failed to decode Ogg Opus data: the sound is longer than the limit of " +
                     std::to_string(max_ogg_opus_frames) + " samples per channel (" +
                     std::to_string(max_ogg_opus_frames / 48000 / 60) + " minutes at 48 kHz).");
}

struct opus_file_closer {
    void operator()(OggOpusFile* file) const noexcept { op_free(file); }
};

}  // namespace

sample load_ogg_opus(tov::buffer const& encoded) {
    int error = 0;
    std::unique_ptr<OggOpusFile, opus_file_closer> const file(
        op_open_memory(reinterpret_cast<unsigned char const*>(encoded.data()), encoded.size(), &error));
    if (!file)
        fail("open", error);

    bool stereo = false;
    for (int link = 0, links = op_link_count(file.get()); link < links; ++link)
        stereo = stereo || op_channel_count(file.get(), link) > 1;

    // The length that the stream's last granule positions claim, refused before decoding; the
    // decoded length is checked as it grows, whatever the claim.
    if (op_pcm_total(file.get(), -1) > static_cast<ogg_int64_t>(max_ogg_opus_frames))
        fail_too_long();

    sample decoded;
    decoded.channels = stereo ? 2 : 1;
    decoded.sampling_rate = 48000;
    decoded.bits_per_sample = 16;
    // 120 ms of stereo, the longest an Opus packet decodes to.
    opus_int16 pcm[5760 * 2];
    constexpr int pcm_size = sizeof(pcm) / sizeof(pcm[0]);
    unsigned long long total_frames = 0;
    for (;;) {
        // Every link is mono when `stereo` is false, so op_read yields one value per frame.
        int const frames =
            stereo ? op_read_stereo(file.get(), pcm, pcm_size) : op_read(file.get(), pcm, pcm_size, nullptr);
        if (frames < 0)
            fail("decode", frames);
        if (frames == 0)
            break;
        total_frames += static_cast<unsigned long long>(frames);
        if (total_frames > max_ogg_opus_frames)
            fail_too_long();
        decoded.data->push(gsl::span<opus_int16 const>(pcm, static_cast<std::size_t>(frames) * decoded.channels));
    }
    return decoded;
}

}  // namespace tov::sfx
