/*
 * Looks at a path with Stat before opening it and sorts what it finds into an open file, no file
 * or an error. Both outputs are reset first and set only after the open succeeded, so a caller
 * must look at *file as well as at the status. The identity comes from the Stat made before the
 * open.
 */
#include "platform/registry/RegularFile.h"

namespace reg {
namespace {

// The texts carry their article because they are put into the middle of a sentence.
std::string KindOf(px::FileKind kind) {
  switch (kind) {
    case px::FileKind::kDirectory:
      return "ein Verzeichnis";
    case px::FileKind::kFifo:
      return "eine benannte Pipe (FIFO)";
    case px::FileKind::kSocket:
      return "ein Socket";
    case px::FileKind::kDevice:
      return "eine Gerätedatei";
    default:
      return "keine gewöhnliche Datei";
  }
}

}  // namespace

px::Status OpenRegularFile(px::Env& env, const std::string& path, std::unique_ptr<px::File>* file,
                           FileIdentity* identity) {
  file->reset();
  *identity = FileIdentity::Missing();
  px::StatusOr<px::FileInfo> info = env.Stat(path);
  if (!info.ok()) {
    return info.status().code() == px::StatusCode::kFileNotFound ? px::Status::Ok() : info.status();
  }
  // Tested before the general check, since a broken link is not a regular file either and would
  // get the less helpful message below.
  if (info->kind == px::FileKind::kBrokenLink) {
    return px::Status(px::StatusCode::kIoError,
                      "'" + path +
                          "' ist ein Verweis auf eine Datei, die es nicht gibt; er wird nicht "
                          "durch eine neue Datei ersetzt.");
  }
  if (info->kind != px::FileKind::kRegular) {
    return px::Status(px::StatusCode::kIoError,
                      "'" + path + "' ist " + KindOf(info->kind) + ", keine gewöhnliche Datei.");
  }
  // The Env refuses, without waiting, anything but a regular file that took
  // its place between the look and the open.
  px::StatusOr<std::unique_ptr<px::File>> opened = env.Open(path, px::OpenMode::kRead);
  // The file can vanish between Stat and Open; that counts as a missing file, just as if Stat had
  // not found it.
  if (!opened.ok()) {
    return opened.status().code() == px::StatusCode::kFileNotFound ? px::Status::Ok()
                                                                   : opened.status();
  }
  *file = std::move(opened.value());
  *identity = FileIdentity::Of(*info);
  return px::Status::Ok();
}

}  // namespace reg
