/*
 * Reads and builds compound files through libgsf, each side keeping its library objects behind an
 * Impl and calling EnsureLibraryReady before any other library use. The reader wraps the caller's
 * bytes in a memory input and opens the directory once, in its constructor; each HasStream or
 * ReadStream call then walks the "/"-separated path from the root again. The writer fills a memory
 * sink, making storages on demand and caching them by path. It remembers every output it makes, so
 * that Finish can close them children first, then close the root and copy the bytes out.
 */
#include "platform/CompoundFile.h"

#include <gsf/gsf.h>

#include <cstring>
#include <map>
#include <mutex>

namespace zeda::platform {

namespace {

// The library reports damaged files by logging as well as by failing; the failure is what we pass
// on, in one line, so its messages must not reach standard error.
void IgnoreLibraryMessages(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// call_once runs the library setup and the handler registration only once, even when readers and
// writers are first made on several threads.
void EnsureLibraryReady() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // G_LOG_LEVEL_ERROR is not in this mask, so messages at that level still go to the default
    // handler.
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    // Some of its messages go out without a domain of their own.
    for (const char* domain : {"libgsf", "libgsf:msole", static_cast<const char*>(nullptr)})
      g_log_set_handler(domain, levels, IgnoreLibraryMessages, nullptr);
  });
}

// Deleter for GObjectPtr; it skips null, so an empty or released pointer costs nothing.
struct ObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Takes ownership of the error: its text, or the fallback when there is no error or no message, is
// copied out before the error is freed, so the caller must not touch it again.
std::string TakeMessage(GError* error, const char* fallback) {
  std::string message = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

// Empty segments are dropped, so "/a//b/" gives {"a","b"} and "" or "/" gives nothing. The loop
// runs while start <= size so the text after the last slash is read: for "a/b", "a" is taken at
// slash 1, then find fails, slash becomes 3, "b" is taken and start 4 ends the loop.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Storages and streams are both infiles to the library; a stream has no list of children.
bool IsStream(GsfInput* input) {
  // Null counts as no stream, so callers may pass Open's result without checking it.
  return input && (!GSF_IS_INFILE(input) || gsf_infile_num_children(GSF_INFILE(input)) < 0);
}

}  // namespace

// Input shorter than eight bytes is false rather than read past its end.
bool HasCompoundFileSignature(std::span<const uint8_t> bytes) noexcept {
  static constexpr uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

// root is declared after source so it is released first, while the input it reads from still
// exists; fileSize bounds ReadStream.
struct CompoundFileReader::Impl {
  uint64_t fileSize = 0;
  GObjectPtr<GsfInput> source;
  GObjectPtr<GsfInfile> root;

  // The child at `path`, with a reference the caller owns; null when any step is missing.
  GsfInput* Open(std::string_view path) const {
    std::vector<std::string> parts = SplitPath(path);
    // A path of slashes only, or an empty one, opens nothing rather than the root.
    if (parts.empty()) return nullptr;
    GsfInfile* storage = root.get();
    // The extra reference lets the loop release `storage` the same way on every step, the root
    // included.
    g_object_ref(storage);
    for (size_t i = 0; i < parts.size(); ++i) {
      GsfInput* child = gsf_infile_child_by_name(storage, parts[i].c_str());
      g_object_unref(storage);
      if (!child) return nullptr;
      // The last part is returned whether it is a storage or a stream; HasStream and ReadStream
      // tell which with IsStream.
      if (i + 1 == parts.size()) return child;
      // A stream in the middle of the path, as "a" in "a/b", ends the walk instead of being used
      // as a storage.
      if (IsStream(child)) {
        g_object_unref(child);
        return nullptr;
      }
      storage = GSF_INFILE(child);
    }
    return nullptr;
  }
};

CompoundFileReader::CompoundFileReader(std::span<const uint8_t> bytes) : impl_(std::make_unique<Impl>()) {
  EnsureLibraryReady();
  // A missing signature and input under 512 bytes are both turned away before libgsf sees them,
  // with the same message.
  if (!HasCompoundFileSignature(bytes) || bytes.size() < 512) throw CompoundFileError("not a compound file");
  impl_->fileSize = bytes.size();
  // FALSE: the memory input does not free the bytes, which is why they must outlive the reader.
  impl_->source.reset(gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!impl_->source) throw CompoundFileError("not a compound file");
  GError* error = nullptr;
  impl_->root.reset(gsf_infile_msole_new(impl_->source.get(), &error));
  if (!impl_->root) throw CompoundFileError("damaged compound file: " + TakeMessage(error, "unreadable directory"));
  // On success the error may still be set; it is freed here so it does not leak.
  if (error) g_error_free(error);
}

CompoundFileReader::~CompoundFileReader() = default;

bool CompoundFileReader::HasStream(std::string_view path) const {
  GObjectPtr<GsfInput> child(impl_->Open(path));
  return IsStream(child.get());
}

std::optional<std::vector<uint8_t>> CompoundFileReader::ReadStream(std::string_view path, uint64_t maxBytes) const {
  GObjectPtr<GsfInput> child(impl_->Open(path));
  if (!IsStream(child.get())) return std::nullopt;
  // A negative size from the library is rejected along with one over maxBytes.
  const gsf_off_t size = gsf_input_size(child.get());
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
    throw CompoundFileError("the stream '" + std::string(path) + "' is larger than the safe limit");
  // The size is the directory's word alone and the buffer is made before a sector is read: no
  // stream can hold more than the file that holds it.
  if (static_cast<uint64_t>(size) > impl_->fileSize)
    throw CompoundFileError("the stream '" + std::string(path) + "' claims " + std::to_string(size) +
                            " bytes in a file of " + std::to_string(impl_->fileSize));
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // An empty stream is not read and comes back as an empty vector, unlike a missing one, which
  // gives nullopt.
  if (!data.empty() && !gsf_input_read(child.get(), data.size(), data.data()))
    throw CompoundFileError("the stream '" + std::string(path) + "' is damaged");
  return data;
}

struct CompoundFileWriter::Impl {
  GObjectPtr<GsfOutput> sink;
  GObjectPtr<GsfOutfile> root;
  // Every storage and stream made, in order of creation: closed in reverse so that children
  // are complete before the storage that lists them.
  std::vector<GObjectPtr<GsfOutput>> outputs;
  // Raw pointers into `outputs`, keyed by paths such as "/a/b"; they stay valid because `outputs`
  // keeps a reference to each.
  std::map<std::string, GsfOutfile*> storages;
  // Set by Finish; it stops further AddStream and Finish calls and keeps the destructor from
  // closing outputs again.
  bool finished = false;

  // Returns the storage named by the first `count` parts, making the missing ones: for
  // {"a","b","s"} with count 2 it looks up "/a", then "/a/b", creating each one under its parent;
  // count 0 returns the root.
  GsfOutfile* Storage(const std::vector<std::string>& parts, size_t count) {
    GsfOutfile* parent = root.get();
    std::string path;
    for (size_t i = 0; i < count; ++i) {
      path += "/" + parts[i];
      auto found = storages.find(path);
      if (found != storages.end()) {
        parent = found->second;
        continue;
      }
      GsfOutput* made = gsf_outfile_new_child(parent, parts[i].c_str(), TRUE);
      if (!made) throw CompoundFileError("cannot make the storage '" + path + "'");
      // Recorded in `outputs` so that Finish or the destructor closes it after the streams inside
      // it.
      outputs.emplace_back(made);
      parent = GSF_OUTFILE(made);
      storages.emplace(path, parent);
    }
    return parent;
  }
};

CompoundFileWriter::CompoundFileWriter() : impl_(std::make_unique<Impl>()) {
  EnsureLibraryReady();
  impl_->sink.reset(gsf_output_memory_new());
  impl_->root.reset(gsf_outfile_msole_new(impl_->sink.get()));
  if (!impl_->root) throw CompoundFileError("cannot make a compound file");
}

CompoundFileWriter::~CompoundFileWriter() {
  // Outputs close themselves when released; closing here keeps the library from warning.
  if (!impl_->finished) {
    for (auto it = impl_->outputs.rbegin(); it != impl_->outputs.rend(); ++it)
      if (!gsf_output_is_closed(it->get())) gsf_output_close(it->get());
    if (impl_->root && !gsf_output_is_closed(GSF_OUTPUT(impl_->root.get()))) gsf_output_close(GSF_OUTPUT(impl_->root.get()));
  }
}

void CompoundFileWriter::AddStream(std::string_view path, std::span<const uint8_t> data) {
  if (impl_->finished) throw CompoundFileError("the compound file is finished");
  std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) throw CompoundFileError("a stream needs a name");
  // All parts but the last name storages; the last names the stream.
  GsfOutfile* storage = impl_->Storage(parts, parts.size() - 1);
  GsfOutput* stream = gsf_outfile_new_child(storage, parts.back().c_str(), FALSE);
  if (!stream) throw CompoundFileError("cannot make the stream '" + std::string(path) + "'");
  impl_->outputs.emplace_back(stream);
  if (!data.empty() && !gsf_output_write(stream, data.size(), data.data()))
    throw CompoundFileError("cannot write the stream '" + std::string(path) + "'");
  // The stream is closed as soon as it is written, so until Finish only storages and the root stay
  // open.
  if (!gsf_output_close(stream)) throw CompoundFileError("cannot write the stream '" + std::string(path) + "'");
}

std::vector<uint8_t> CompoundFileWriter::Finish() {
  if (impl_->finished) throw CompoundFileError("the compound file is finished");
  // Marked before closing, so a throw below still leaves the writer unusable.
  impl_->finished = true;
  for (auto it = impl_->outputs.rbegin(); it != impl_->outputs.rend(); ++it)
    if (!gsf_output_is_closed(it->get()) && !gsf_output_close(it->get()))
      throw CompoundFileError("cannot finish the compound file");
  // The root is closed last; only then does the sink hold the whole file.
  if (!gsf_output_close(GSF_OUTPUT(impl_->root.get()))) throw CompoundFileError("cannot finish the compound file");
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(impl_->sink.get()));
  const gsf_off_t size = gsf_output_size(impl_->sink.get());
  if (!bytes || size <= 0) throw CompoundFileError("cannot finish the compound file");
  // The bytes are copied out, since the sink is released together with the writer.
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace zeda::platform
