// One movie file read and decoded by FFmpeg on a thread of its own: pictures
// are converted to 32-bit B, G, R, X and the newest one that is due is kept
// for the main thread; late pictures are dropped. The sound, when played,
// goes to the sound device as 16-bit PCM and is the clock; a movie played
// silently is timed by the monotonic clock. Only local files are read. A
// picture due further beyond the film shown and sounded so far than
// platform/movie_time.h allows ends the movie, and so does a clock that
// stands still as long (a sound device that stopped taking sound). A
// picture or sound whose memory cannot be had ends it too: its size is the
// file's to choose.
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
    // get its memory. The movie ends there.
    enum class Event { kFirstPicture, kPicture, kEnd, kStalled, kNoMemory };
    using Listener = std::function<void(Event)>;  // called on the decoding thread

    CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;
    ~CMovieDecoder();  // Stop

    // Opens a host path with the "file" protocol only and decodes the first
    // picture. True on failure: no such regular file (a pipe is refused
    // without waiting), no video stream, a picture larger than
    // platform/picture_size.h allows, nothing decodable, no memory for the
    // sound decoded before the first picture (LackedMemory), or a termination
    // signal that came meanwhile.
    [[nodiscard]] bool Open(const std::string& path);
    bool LackedMemory() const { return m_lackedMemory; }  // of the last Open
    bool HasSound() const;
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
    Decoded DecodeNext(double& seconds);  // the next picture into m_frame
    // An AVPacket of the sound stream into m_pcm; true when m_pcm could not grow.
    [[nodiscard]] bool DecodeSound(const void* packet);
    void OpenSound();  // the sound decoder and the PCM converter; none when either fails
    [[nodiscard]] bool Publish();  // m_frame as the newest picture; true without memory for it
    double Now();  // seconds of the movie played: the sound's, else the monotonic clock's
    enum class Waited { kDue, kStopped, kStalled };  // kStalled: the movie's clock stood still
    Waited WaitFor(double seconds);  // feeding the sound meanwhile

    std::unique_ptr<State> m_state;
    int32_t m_width = 0, m_height = 0;
    Listener m_listener;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_soundEnabled = false;
    bool m_playingSound = false;  // the thread's: the sound device took the track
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
    bool m_lackedMemory = false;
};

}  // namespace velmora::platform
