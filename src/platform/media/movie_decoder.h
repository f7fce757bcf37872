// One movie file read and decoded by FFmpeg on a thread of its own: pictures
// are converted to 32-bit B, G, R, X and the newest one that is due is kept
// for the main thread; late pictures are dropped. The sound, when played,
// goes to the sound device as 16-bit PCM (at a rate the device takes) and is
// the clock; a movie played silently is timed by the monotonic clock. The
// pictures and the sound are read through two readers of the file, each
// passing over the other's packets, so that neither is read further ahead
// than it is needed, however the file interleaves them: one picture is
// decoded ahead, and the sound a second or so ahead of the clock. Only local
// files are read. A picture due further beyond the film shown and sounded
// so far than platform/movie_time.h allows ends the movie, once no more
// sound comes to carry the film to it, and so does a clock that stands
// still as long (a sound device that stopped taking sound). A picture or
// sound whose memory cannot be had ends it too: its size is the file's to
// choose.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/movie_sound.h"

namespace velmora::platform {

struct MoviePicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows of width × 4 bytes, top row first
};

class CMovieDecoder {
public:
    // kStalled: the next picture would come too late, or the sound that is
    // the clock stopped; kNoMemory: a picture or the sound decoded could not
    // get its memory. The movie ends there. kSoundRefused: the sound device
    // did not take the sound; the movie plays on without it.
    enum class Event { kFirstPicture, kPicture, kEnd, kStalled, kNoMemory, kSoundRefused };
    // Called on the decoding thread; kSoundRefused on the thread of Start.
    using Listener = std::function<void(Event)>;

    CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;
    ~CMovieDecoder();  // Stop

    // Opens a host path with the "file" protocol only and decodes the first
    // picture. True on failure: no such regular file (a pipe is refused
    // without waiting), no video stream, a picture larger than
    // platform/picture_size.h allows, nothing decodable, or a termination
    // signal that came meanwhile.
    [[nodiscard]] bool Open(const std::string& path);
    bool HasSound() const;  // a sound track that is decoded
    // A sound track that cannot be decoded (no decoder for its form, or a
    // reader for it that did not open): the movie plays without it.
    bool HasUndecodedSound() const { return m_undecodedSound; }
    // Plays the sound track (when there is one) from the next Start.
    void EnableSound(bool enable) { m_soundEnabled = enable; }
    void SetVolume(int32_t volume);  // hundredths of a decibel, -10000..0
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    // Starts the thread that shows pictures on time. True when the system
    // gives no thread: nothing plays, and the sound device is let go.
    [[nodiscard]] bool Start(Listener listener);
    void Stop();  // joins the thread; the newest picture stays

    // The newest picture, shared rather than copied; null when there is none yet.
    std::shared_ptr<const MoviePicture> GetPicture() const;

    // Decodes and converts every picture as fast as possible; the count.
    int32_t DecodeAll();

private:
    struct State;
    enum class Decoded { kPicture, kEnd, kNoMemory };
    void Run();
    // The next picture into m_frame; on the playing thread the sound is
    // kept fed meanwhile (kNoMemory when it found no memory).
    Decoded DecodeNext(double& seconds);
    // The sound reader, decoder and PCM converter of path; none when one fails.
    void OpenSound(const std::string& url);
    // Decodes the sound's next packet (at its end, what the decoder kept
    // back) into m_pcm; true when m_pcm could not grow.
    [[nodiscard]] bool DecodeSoundPacket();
    [[nodiscard]] bool Convert(const void* samples);  // an AVFrame of sound (null: the converter's rest) into m_pcm
    // Feeds the ring and decodes sound up to the bound ahead of the clock
    // (the decoded sound is dropped when nobody hears it); true without
    // memory for it.
    [[nodiscard]] bool PumpSound();
    bool SoundGoesOn() const;  // more sound is to be decoded
    [[nodiscard]] bool Publish();  // m_frame as the newest picture; true without memory for it
    double Now();  // seconds of the movie played: the sound's, else the monotonic clock's
    // kStalled: the movie's clock stood still, or a picture waited for lies
    // too far beyond the film so far.
    enum class Waited { kDue, kStopped, kStalled, kNoMemory };
    Waited WaitFor(double seconds, bool picture);  // feeding the sound meanwhile

    std::unique_ptr<State> m_state;
    int32_t m_width = 0, m_height = 0;
    Listener m_listener;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_soundEnabled = false;
    bool m_playingSound = false;  // the thread's: the sound device took the track
    bool m_running = false;       // the thread's: it plays (the clock runs and the sound is fed)
    bool m_undecodedSound = false;
    std::atomic<int32_t> m_volume{0};
    std::mutex m_soundLock;  // SetVolume against the thread
    CMovieSound m_sound;
    std::vector<uint8_t> m_pcm;  // decoded sound not yet in the ring
    std::chrono::steady_clock::time_point m_start;  // of the clock, at Start
    double m_resumeAt = 0;  // the movie's time at Start
    double m_shownAt = 0;   // the thread's: the movie's time of the last picture due
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    mutable std::mutex m_pictureLock;
    std::shared_ptr<const MoviePicture> m_picture;  // guarded by m_pictureLock
};

}  // namespace velmora::platform
