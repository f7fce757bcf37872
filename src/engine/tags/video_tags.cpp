// The "video" tag: with an "id" a layer showing a movie the engine decodes
// itself (MJA, else Ogg Theora) while the script goes on; without one a movie
// over the whole window while the script waits in run state 7.
#include <functional>
#include <memory>
#include <string>

#include "display/graphics_renderer.h"
#include "graphics/mja.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/theora.h"
#include "graphics/velmora_layer.h"
#include "graphics/video.h"
#include "resources/pack_file.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kVideoTags[] = {
    {"video", &CVelmora::TagVideo, "id file loop:switch skip mode delaymargin"},
};

// The movie file under its name, else with ".mja", else with ".ogv"; null when none opens.
std::shared_ptr<CPackFile> OpenMovieFile(const std::string& name) {
    for (const char* suffix : {"", ".mja", ".ogv"}) {
        auto file = std::make_shared<CVelmoraPackFile>();
        if (!file->Open(name + suffix)) return file;
    }
    return nullptr;
}

// A movie that is fine, refused because the system gives no thread to play it
// (a cap on threads or processes, or no memory left).
const char kNoThreadForMovie[] =
    "the movie is not played, since the system gives the game no thread for it (a cap on threads or processes, "
    "or no memory); the game goes on without it";

// A movie that is fine, refused because its picture or decoder could not get memory.
const char kNoMemoryForMovie[] =
    "the movie is not played, since there is not enough memory for its picture and decoder; the game goes on "
    "without it";

// An MJA movie, else a Theora one, playing file into surface and telling
// notice what it cannot show; null when it is neither, or when no thread
// could be had to decode it (lackedThread) or no memory for its picture and
// decoder (lackedMemory).
// The extension does not choose: a Theora file may be named ".mja".
std::shared_ptr<IVideoLayer> OpenMovie(const std::shared_ptr<ISurface>& surface,
                                       const std::shared_ptr<CPackFile>& file, bool loop,
                                       const std::function<void(const SVideoNotice&)>& notice, bool& lackedThread,
                                       bool& lackedMemory) {
    const std::shared_ptr<CMja> mja = MakeMja();
    mja->SetNoticeCallback(notice);
    if (!mja->Open(surface, file, loop)) return mja;
    if (mja->LackedMemory()) {  // an MJA movie whose first frame could not get memory
        lackedMemory = true;
        return nullptr;
    }
    const std::shared_ptr<CTheora> theora = MakeTheora();
    theora->SetNoticeCallback(notice);
    if (!theora->Open(surface, file, loop)) return theora;
    lackedThread = theora->LackedThread();
    lackedMemory = theora->LackedMemory();
    return nullptr;
}
}  // namespace

TagTable VideoTags() { return kVideoTags; }

void CVelmora::TagVideo(CScriptBlock& tag, bool replay) {
    if (!HasAttribute(tag, "id")) {
        if (m_debugSkipTarget != 0) return;
        const int32_t kind = HasAttribute(tag, "mode") ? ReadInteger(tag, "mode") : 0;
        const std::string path = ScriptToUtf8(ReadAttribute(tag, "file"));
        CVideo& video = *m_stage->GetVideo();
        if (video.Open(path, m_variables->GetInt("s.videovol"), kind))
            return ReportScriptError(1, tag, video.LackedThread() ? kNoThreadForMovie : "再生に失敗しました。");
        m_videoSkipMode = HasAttribute(tag, "skip") ? ReadInteger(tag, "skip") : 1;
        m_movieWaitTag = tag;
        EnterRunState(kStateVideo);
        return;
    }

    const std::string id = ReadAttribute(tag, "id");
    const std::shared_ptr<CPackFile> file = OpenMovieFile(ReadAttribute(tag, "file"));
    if (!file) return ReportScriptError(1, tag, "指定されたファイルは見つかりません。");
    const std::shared_ptr<ISurface> surface = m_stage->GetRenderer()->CreateSurface();
    const bool loop = HasAttribute(tag, "loop") && ReadBool(tag, "loop");
    // What the movie cannot show of its file is said with this tag, when the movie meets it.
    const auto notice = [this, tag](const SVideoNotice& what) {
        if (what.kind == SVideoNotice::EKind::kFrameNotShown)
            ReportScriptError(1, tag,
                              "frame %u of the MJA movie is not shown, since %s; the movie plays on, and a later "
                              "frame that does not decode is not said",
                              static_cast<unsigned>(what.frame), what.why);
        else
            ReportScriptError(1, tag, "the mask movie \"%s\" is not used, since %s; the movie plays without its alpha",
                              what.name.c_str(), what.why);
    };
    // A failed open drops the file, the movie objects and the surface here.
    bool lackedThread = false, lackedMemory = false;
    const std::shared_ptr<IVideoLayer> movie = OpenMovie(surface, file, loop, notice, lackedThread, lackedMemory);
    if (!movie)
        return ReportScriptError(1, tag, lackedThread   ? kNoThreadForMovie
                                         : lackedMemory ? kNoMemoryForMovie
                                                        : "指定されたファイルは非対応形式です。");
    if (HasAttribute(tag, "delaymargin")) movie->SetDelayMargin(ReadInteger(tag, "delaymargin"));

    const std::shared_ptr<ILayer> layer = m_stage->GetRenderer()->CreateLayer();
    layer->SetSurface(surface);
    layer->SetAnchorX(layer->GetWidth() * 0.5f);
    layer->SetAnchorY(layer->GetHeight() * 0.5f);
    (void)RemoveLayerAt(tag, replay);
    const auto node =
        std::make_shared<CVelmoraLayer>(m_stage->GetRenderer(), m_stage->GetSurfaceManager(), layer, movie);
    CVelmoraLayer& root = *m_stage->GetRootLayer();
    root.SetChild(id, node);
    // Below a single layer there is no place: a record would rebuild a layer that never was.
    if (root.FindLayer(id) != node) return ReportScriptError(1, tag, kLayerNotFound);
    if (!replay) m_saveData->GetLayerTags()[id] = {tag};
}

}  // namespace velmora
