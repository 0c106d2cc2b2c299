#include "support/XmlFile.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace korvane {
namespace {

TEST(XmlFile, DeclaredEncodingsAreReadAsWindows1252) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"No\xEBl\"/>";
  const std::string cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\x80 \x9C\"/>";
  const std::string utf8 = reinterpret_cast<const char*>(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"€ œ\"/>");
  const std::string undeclared = "<r a=\"No\xEBl\"/>";  // saved on Windows without a declaration
  struct Case { const std::string& xml; const char* value; } cases[] = {
      {latin1, "Noël"}, {cp1252, "€ œ"}, {utf8, "€ œ"}, {undeclared, "Noël"}};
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

}  // namespace
}  // namespace korvane
