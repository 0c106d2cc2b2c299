#include "support/XmlFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "fakes/SystemKit.h"
#include "fakes/TestKit.h"

namespace korvane {
namespace {

TEST(XmlFile, DeclaredEncodingsAreReadAsWindows1252) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"No\xEBl\"/>";
  const std::string cp1252 =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\x80 \x9C\"/>";
  const std::string utf8 =
      reinterpret_cast<const char*>(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"€ œ\"/>");
  const std::string undeclared = "<r a=\"No\xEBl\"/>";  // saved on Windows without a declaration
  struct Case {
    const std::string& xml;
    const char* value;
  } cases[] = {{latin1, "Noël"}, {cp1252, "€ œ"}, {utf8, "€ œ"}, {undeclared, "Noël"}};
  for (const auto& c : cases) {
    pugi::xml_document doc;
    ASSERT_EQ(LoadXmlText(c.xml, doc), XmlLoad::Loaded);
    EXPECT_STREQ(doc.document_element().attribute("a").value(), c.value) << c.xml;
  }
}

TEST(XmlFile, BlankIsEmptyAndAnythingElseMustBeWellFormed) {
  pugi::xml_document doc;
  EXPECT_EQ(LoadXmlText(" \r\n", doc), XmlLoad::Empty);
  EXPECT_THROW(LoadXmlText("Fichier Bidon\r\n", doc), EXMLDocError);
  EXPECT_THROW(LoadXmlText("<r><a></r>", doc), EXMLDocError);
  EXPECT_THROW(LoadXmlText("<?xml version=\"1.0\"?>", doc), EXMLDocError);
}

// Character references name code points; inside the agent they are Windows-1252
// bytes like every other text, whatever the file's encoding or its declaration.
TEST(XmlFile, CharacterReferencesBecomeWindows1252) {
  const std::string body = "<r a=\"R&#233;seau &#x20AC;\"><t>&#8364;&#x4E2D;</t></r>";
  for (const char* decl :
       {"", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"}) {
    pugi::xml_document doc;
    ASSERT_EQ(LoadXmlText(decl + body, doc), XmlLoad::Loaded) << decl;
    const pugi::xml_node r = doc.document_element();
    EXPECT_STREQ(r.attribute("a").value(), "R\xE9seau \x80") << decl;
    EXPECT_STREQ(r.child_value("t"), "\x80?") << decl;  // the code page has no U+4E2D
  }
}

// Nesting costs no stack: the deepest text is converted like any other.
TEST(XmlFile, DeepNestingLoadsAndIsConverted) {
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<a>";
  xml += "\xE9";  // one Windows-1252 byte: the file is not UTF-8
  for (int i = 0; i < kDepth; ++i) xml += "</a>";
  pugi::xml_document doc;
  ASSERT_EQ(LoadXmlText(xml, doc), XmlLoad::Loaded);
  int depth = 0;
  pugi::xml_node n = doc.document_element();
  for (; n.type() == pugi::node_element; n = n.first_child()) ++depth;
  EXPECT_EQ(depth, kDepth);
  EXPECT_STREQ(n.value(), "\xE9");
}

// Runs the strict reference parser on a document; true when it accepts it.
bool XmllintAccepts(const std::string& bytes) {
  testkit::TempDir dir;
  testkit::WriteText(dir.file("case.xml"), bytes);
  return std::system(("xmllint --noout " + dir.file("case.xml") + " 2>/dev/null").c_str()) == 0;
}

std::vector<std::string> MalformedCases() {
  return {
      "<r a=\"1\" a=\"2\"/>",  // duplicate attribute
      "<r><t b=\"1\" c=\"2\" b=\"3\"/></r>",
      "<r a=\"x & y\"/>",  // bare ampersand
      "<r>x & y</r>",
      "<r a=\"&amp\"/>",
      "<r a=\"x<y\"/>",  // bare less-than
      "<r>1 < 2</r>",
      "<r>&nbsp;</r>",  // undefined entities
      "<r a=\"&eacute;\"/>",
      "<r/>x",  // text after the root element
      "<r/><s/>",
      "<r/><![CDATA[x]]>",
      "<r/><!DOCTYPE r>",
      "<r>&#0;</r>",  // invalid character references
      "<r a=\"&#xD800;\"/>",
      "<r>&#xFFFE;</r>",
      "<r>&#x110000;</r>",
      "<r>&#1;</r>",
      "<r>&#x;</r>",
      "<r>&#65</r>",
      "<r>&#99999999999999999999;</r>",
      std::string("<r>a\0b</r>", 10),  // NUL bytes
      std::string("<r a=\"\0\"/>", 9),
      std::string("\0\0", 2),
      "<r>\x01</r>",  // other control characters
      "<r>a]]>b</r>",
      "<r><!-- a -- b --></r>",
      "<r><!-- open </r>",
      "<r a=\"1\"b=\"2\"/>",
      "<r a=1/>",
      "<r><a></r>",
      "</r>",
      "<r></r a=\"1\">",
      "<1r/>",
      " <?xml version=\"1.0\"?><r/>",  // a declaration only at the very start
      "<r><?xml version=\"1.0\"?></r>",
      "<?xml encoding=\"UTF-8\"?><r/>",
      "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE9</r>",  // not UTF-8 as declared
      "<!-- nothing else -->",
  };
}

// Well-formed documents near the edges of the rules: the strict parser and the
// agent both take them.
std::vector<std::string> WellFormedCases() {
  return {
      "<r a=\"&lt;&amp;&gt;&quot;&apos;\" b='\"'>&#233;&#xE9;&#x10000;</r>",
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<!-- c --><?pi x?><r><![CDATA[<&]]>]]&gt;a]b>c</r >\n<!-- after --><?pi?>\n",
      "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA \"]>\"><!-- ] -->]>\n<r a=\"1\"/>",
      "<!DOCTYPE r SYSTEM \"none.dtd\"><r/>",
      "<r\n\ta = \"1\"\r\nb\t=\t'2'\n/>",
      "<_:r.a-1><x:y/></_:r.a-1>",
  };
}

TEST(XmlFile, MalformedDocumentsAreRefusedLikeAStrictParserDoes) {
  if (const std::string why = testkit::NoBuildMachineToolsReason(); !why.empty())
    GTEST_SKIP() << why << " (the native run compares with xmllint)";
  ASSERT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0) << "xmllint is needed";
  for (const std::string& xml : MalformedCases()) {
    pugi::xml_document doc;
    EXPECT_FALSE(XmllintAccepts(xml)) << "case not malformed: " << xml;
    EXPECT_THROW(LoadXmlText(xml, doc), EXMLDocError) << xml;
  }
  for (const std::string& xml : WellFormedCases()) {
    pugi::xml_document doc;
    EXPECT_TRUE(XmllintAccepts(xml)) << "case not well-formed: " << xml;
    EXPECT_EQ(LoadXmlText(xml, doc), XmlLoad::Loaded) << xml;
  }
}

// Refused although the reference parser lets them pass: entities are never
// expanded, so one that the document type declares still has no text here; and
// a NUL byte is no character, even where that parser stops reading at it.
TEST(XmlFile, DeclaredEntitiesAndTrailingNulAreRefusedToo) {
  for (const std::string& xml :
       {std::string("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"), std::string("<r/>\0", 5)}) {
    pugi::xml_document doc;
    EXPECT_THROW(LoadXmlText(xml, doc), EXMLDocError) << xml;
  }
}

TEST(XmlFile, RefusalSaysWhatAndWhereInFrench) {
  const struct {
    std::string xml;
    const char* reason;
  } cases[] = {
      {"<r>\n<t a=\"1\" a=\"2\"/>\n</r>", "attribut en double: a, ligne 2"},
      {"<r a=\"x & y\"/>", "caractère & isolé, ligne 1"},
      {"<r>\n\n&nbsp;</r>", "entité non définie: &nbsp;, ligne 3"},
      {"<r>&#xD800;</r>", "référence de caractère incorrecte: &#xD800;, ligne 1"},
      {std::string("<r>\0</r>", 8), "caractère interdit U+0000, ligne 1"},
      {"<r/>\ntexte", "contenu après l'élément racine, ligne 2"},
      {"<N\xC3\xABl></r>", "balise de fin r au lieu de N\xEBl, ligne 1"},  // names in Windows-1252
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    try {
      LoadXmlText(c.xml, doc, "c.xml");
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const EXMLDocError& e) {
      EXPECT_EQ(e.what(), "c.xml: document XML incorrect (" + std::string(c.reason) + ")");
    }
  }
}

// UTF-16 little-endian with its byte order mark, from ISO-8859-1 text.
std::string Utf16Le(std::string_view latin1) {
  std::string out = "\xFF\xFE";
  for (char c : latin1) out += {c, '\0'};
  return out;
}

TEST(XmlFile, Utf16WithByteOrderMarkIsReadToo) {
  pugi::xml_document doc;
  ASSERT_EQ(LoadXmlText(Utf16Le("<r a=\"\xE9&#x20AC;\"/>"), doc), XmlLoad::Loaded);
  EXPECT_STREQ(doc.document_element().attribute("a").value(), "\xE9\x80");
  const std::string loneSurrogate = Utf16Le("<r/>") + std::string("\x00\xD8", 2);
  EXPECT_THROW(LoadXmlText(loneSurrogate, doc), EXMLDocError);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Places of elements in the file's own terms: lines, and columns in characters
// whatever the file's encoding, asked in any order.
TEST(XmlFilePlaced, ElementsAreFoundAtTheirLineAndColumn) {
  pugi::xml_document doc;
  TXmlPlacedText text;
  std::optional<TXmlRefusal> refusal;
  // A byte order mark, then UTF-8 with a two-byte "é" before <b/>.
  ASSERT_EQ(LoadXmlTextPlaced("\xEF\xBB\xBF<r>\n <a/>\xC3\xA9<b/>\n\t<c/></r>", doc, text, refusal),
            XmlLoad::Loaded);
  ASSERT_FALSE(refusal);
  const auto place = [&](const char* name) {
    const TTextPlace p = text.PlaceOf(doc.document_element().child(name).offset_debug() - 1);
    return std::to_string(p.Line) + ":" + std::to_string(p.Column);
  };
  EXPECT_EQ(place("c"), "3:2");
  EXPECT_EQ(place("a"), "2:2");  // before the last place asked
  EXPECT_EQ(place("b"), "2:7");
  EXPECT_EQ(text.PlaceOf(0).Column, 1u);

  // A text that is no document: its reason and place, nothing raised, with the
  // names of the tree in Windows-1252 when it is one.
  EXPECT_EQ(LoadXmlTextPlaced("<r>\n  <a x='1' x='2'/></r>", doc, text, refusal), XmlLoad::Loaded);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Reason, "attribut en double: x");
  EXPECT_EQ(refusal->At.Line, 2u);
  EXPECT_EQ(refusal->At.Column, 3u);
  EXPECT_EQ(LoadXmlTextPlaced(" \n", doc, text, refusal), XmlLoad::Empty);
}

}  // namespace
}  // namespace korvane
