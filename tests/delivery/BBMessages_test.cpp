// The bytes of the status and data messages, and the names the protocol
// cannot carry.
#include "delivery/BBMessages.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The date plus the time's day fraction gives 2024-03-05 12:00:07 as one TDateTime.
TDateTime Noon() {
  return EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 7, 0).Value;
}

// Builds a TStringList from literals, keeping their order.
TStringList Lines(std::initializer_list<const char*> items) {
  TStringList list;
  for (const char* item : items) list.Add(item);
  return list;
}

TEST(BBMessages, StatusMessageGolden) {
  // The header is replaced by the message's first line; a query listing's
  // CR LF inside an item become line feeds; Windows-1252 bytes stay.
  const TStringList lines = Lines({"poste.site.fr:red 2024-03-05 12:00:07",
                                   "&red Fichiers re\xE7us: 12", "&green Requ\xEAte\r\nA;B\r\n1;2",
                                   "---------------------------", "Application: korvane 1.0.0.1"});
  // The host's dots become commas in the header, so poste.site.fr gives poste,site,fr before
  // ".disque" and the color; each line ends with one line feed.
  EXPECT_EQ(BBStatusMessage("poste.site.fr", "disque", "red", Noon(), lines),
            "status poste,site,fr.disque red 2024-03-05 12:00:07\n"
            "&red Fichiers re\xE7us: 12\n"
            "&green Requ\xEAte\nA;B\n1;2\n"
            "---------------------------\n"
            "Application: korvane 1.0.0.1\n");
}

TEST(BBMessages, DataMessageCarriesTheStatusFilesBlock) {
  const TStringList perf = Lines({"attente.cnt=12", "taille.cnt=3=4"});
  // Each perf line splits at its first "=": taille.cnt=3=4 gives name taille.cnt and value 3=4;
  // icol and iobj stay empty.
  EXPECT_EQ(BBDataMessage("poste.site.fr", "disque", "yellow", perf),
            "data poste,site,fr.disque\n"
            "<xml>\n<?xml version=\"1.0\" ?>\n<bbperfdata>\n<form> 4.20 </form>\n<comm>\n"
            "<hname>poste.site.fr</hname>\n<loc></loc>\n<sname>disque</sname>\n"
            "<logcol>yellow</logcol>\n</comm>\n"
            "<inst>\n<iname>attente.cnt</iname>\n<icol></icol>\n"
            "<obj><iobj></iobj><val>12</val></obj>\n</inst>\n"
            "<inst>\n<iname>taille.cnt</iname>\n<icol></icol>\n"
            "<obj><iobj></iobj><val>3=4</val></obj>\n</inst>\n"
            "</bbperfdata>\n</xml>\n");
  // The same lines as the block that the status file carries.
  TStringList block;
  // AppendPerfDataBlock writes the block as separate lines; joined with line feeds after the
  // "data" header, they must equal the message.
  AppendPerfDataBlock(block, perf, "poste.site.fr", "disque", "yellow");
  std::string joined = "data poste,site,fr.disque\n";
  for (const std::string& line : block.Items()) joined += line + "\n";
  EXPECT_EQ(BBDataMessage("poste.site.fr", "disque", "yellow", perf), joined);
  // No perf lines gives an empty message, not a bare header.
  EXPECT_EQ(BBDataMessage("poste", "disque", "green", TStringList()), "");
}

TEST(BBMessages, NamesTheProtocolCannotCarry) {
  const struct {
    const char* name;
    bool isTest;
    const char* fault;
  } cases[] = {
      {"POSTE1", false, ""},
      {"poste.site.fr", false, ""},
      {"r\xE9seau-2_b", false, ""},
      {"disque", true, ""},
      {"disque-C_2", true, ""},
      {"", false, "nom vide"},
      {"", true, "nom vide"},
      {"poste 1", false, "blanc ou caractère de contrôle"},
      {"poste\t1", false, "blanc ou caractère de contrôle"},
      {"poste\n1", false, "blanc ou caractère de contrôle"},
      {"poste\x7F", false, "blanc ou caractère de contrôle"},
      {"disque\r", true, "blanc ou caractère de contrôle"},
      {"po|ste", false, "caractère \"|\""},
      {"dis|que", true, "caractère \"|\""},
      {"poste,1", false, "virgule"},
      {"disque.c", true, "point"},
      {"disque,c", true, ""},
  };
  // Hosts may hold dots and bytes above 127 but no comma; tests may hold commas but no dot. Both
  // refuse an empty name, blanks, control bytes including 0x7F, and "|".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BBNameFault(c.name, c.isTest), c.fault);
  }
}

}  // namespace
}  // namespace korvane
