/*
 * Checks the German wording of system errors, first straight from the errno number and then,
 * outside Windows, inside the messages of real failed opens. The second part provokes the errors
 * in a temporary folder and goes through Env::Default(), so that the numbers come from the
 * operating system.
 */
#include "platform/paradox/env/SystemErrorText.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

#include "platform/paradox/env/Env.h"
#include "tests/support/TestPaths.h"

namespace px {
namespace {

TEST(SystemErrorTextTest, FileErrorsHaveGermanWords) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {EACCES, "Zugriff verweigert"},
      {EPERM, "Zugriff verweigert"},
      {EROFS, "Schreibgeschütztes Dateisystem"},
      {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
#ifdef EDQUOT
      {EDQUOT, "Speicherkontingent überschritten"},
#endif
      {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
      {EBUSY, "Datei wird gerade benutzt"},
      {ETXTBSY, "Datei wird gerade benutzt"},
      // One number on Linux, two on Windows.
      {EAGAIN, "Datei ist vorübergehend gesperrt"},
      {EWOULDBLOCK, "Datei ist vorübergehend gesperrt"},
      {EOPNOTSUPP, "Vom Dateisystem nicht unterstützt"},
      {ENOTSUP, "Vom Dateisystem nicht unterstützt"},
      {EMFILE, "Zu viele geöffnete Dateien"},
      {ENAMETOOLONG, "Dateiname zu lang"},
      {EIO, "Ein-/Ausgabefehler"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemErrorText(c.error), c.text) << c.error;
  // A number without words of its own still yields a text, which carries the number.
  EXPECT_EQ(SystemErrorText(9999), "Systemfehler 9999");
}

#ifndef _WIN32
// The engine's Env puts those words into its messages.
TEST(SystemErrorTextTest, PosixEnvFailuresNameTheCauseInGerman) {
  testsupport::TempDir dir;
  const std::string loop = (dir / "loop.db").string();
  // The link points to itself, so resolving it never reaches a file and the open fails with ELOOP.
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  // The name has 300 + 3 = 303 bytes, more than the 255 that common file systems allow for one
  // name.
  const std::string too_long = (dir / (std::string(300, 'x') + ".db")).string();
  const struct {
    std::string path;
    OpenMode mode;
    std::string message;
  } cases[] = {
      {loop, OpenMode::kReadWrite,
       "Die Datei '" + loop +
           "' konnte nicht geöffnet werden (Zu viele Ebenen symbolischer Verknüpfungen)."},
      {too_long, OpenMode::kCreateExclusive,
       "Die Datei '" + too_long + "' konnte nicht geöffnet werden (Dateiname zu lang)."},
  };
  for (const auto& c : cases) {
    auto opened = Env::Default()->Open(c.path, c.mode);
    ASSERT_FALSE(opened.ok());
    // The whole sentence is compared, path included, so any change to the wording of Open's
    // message must be made here too.
    EXPECT_EQ(opened.status().message(), c.message);
  }
}

#endif

}  // namespace
}  // namespace px
