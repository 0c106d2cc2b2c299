/*
 * These tests check how SOAP requests are built and SOAP answers are read. BuildSoapRequest turns
 * an operation and a single-byte file name into a quoted SOAPAction, a content type and a body:
 * one UTF-8 envelope, or with an attachment a multipart/related message of envelope and bytes. It
 * takes an optional id generator so the multipart bytes can be compared whole, and otherwise uses
 * fresh GUIDs. ReadSoapAnswer takes the operation, the content type and the body, finds the return
 * of the matching response, raises a fault as ESOAPFault and anything else unexpected as
 * ESOAPResponseError, and takes out the part that a cid href names. SoapBoolean, SoapDouble and
 * SoapDateTime read the return text, and every message they raise shows no control characters.
 */
#include "delivery/SoapWire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

// This namespace appears both in the SOAPAction, before the '#', and as the namespace of the
// operation element.
const std::string kNs = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker";

// Identifiers handed out in order, so that the bytes can be compared whole.
std::function<std::string()> Ids() {
  // The counter sits in a shared_ptr, so every copy of the returned function counts on from the
  // same number: ID-1, ID-2, and so on.
  auto n = std::make_shared<int>(0);
  return [n] { return "ID-" + std::to_string(++*n); };
}

TEST(SoapWireTest, ARequestWithoutAttachmentIsOneUtf8EnvelopeAsPlainTextXml) {
  const TSoapRequest r = BuildSoapRequest("isConfigFileAvailable", "all_clients.xml", nullptr);
  EXPECT_EQ(r.SoapAction, "\"" + kNs + "#isConfigFileAvailable\"");
  EXPECT_EQ(r.ContentType, "text/xml");
  // The envelope has no whitespace between elements, and the parameter is typed xsd:string.
  EXPECT_EQ(r.Body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:isConfigFileAvailable xmlns:NS1=\"" +
                kNs +
                "\"><Filename xsi:type=\"xsd:string\">all_clients.xml</Filename>"
                "</NS1:isConfigFileAvailable></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// The parameter names differ in letter case: only SendResultFileToServer uses "FileName". An
// unknown operation throws std::logic_error rather than a response error.
TEST(SoapWireTest, EachOperationNamesItsParameterWithItsLetterCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"isConfigFileAvailable", "Filename"},
      {"GetConfigFileServerDateTime", "ClientFilename"},
      {"GetConfigFileServerDateTimeDouble", "ClientFilename"},
      {"GetClientConfigFileFromServer", "Filename"},
      {"SendClientConfigFileToServer", "Filename"},
      {"SendResultFileToServer", "FileName"},
  };
  for (const auto& [op, param] : cases) {
    const TSoapRequest r = BuildSoapRequest(op, "a.xml", nullptr);
    EXPECT_EQ(r.SoapAction, "\"" + kNs + "#" + op + "\"");
    EXPECT_NE(r.Body.find("<NS1:" + op + " xmlns:NS1=\"" + kNs + "\"><" + param +
                          " xsi:type=\"xsd:string\">a.xml</" + param + "></NS1:" + op + ">"),
              std::string::npos)
        << op << ": " << r.Body;
  }
  EXPECT_THROW(BuildSoapRequest("noSuchOperation", "a.xml", nullptr), std::logic_error);
}

TEST(SoapWireTest, TheNameTravelsAsEscapedUtf8) {
  // "été & <x>" in Windows-1252, with a euro sign.
  const TSoapRequest r = BuildSoapRequest("isConfigFileAvailable", "\xE9t\xE9 & <x>\x80", nullptr);
  // Each byte above 0x7F becomes a UTF-8 sequence of two or three bytes, and &, < and > become
  // entity references.
  EXPECT_NE(r.Body.find(">\xC3\xA9t\xC3\xA9 &amp; &lt;x&gt;\xE2\x82\xAC</Filename>"),
            std::string::npos)
      << r.Body;
}

TEST(SoapWireTest, AnAttachmentMakesAMultipartRelatedMessageOfTwoParts) {
  // The length, 14, is given because the literal holds a NUL. CR LF and high bytes are there so
  // that the part must travel unchanged.
  const std::string bytes = std::string("ligne 1\r\n\0\xFF\x80 fin", 14);
  TSOAPAttachment a{bytes};
  // Ids() is drawn from three times, in order: the attachment, the envelope, and then the
  // boundary, which is "MIME_boundary_" plus the third id.
  const TSoapRequest r = BuildSoapRequest("SendResultFileToServer", "r.txt", &a, Ids());
  // ID-1 names the attachment, ID-2 the envelope, ID-3 the boundary.
  EXPECT_EQ(r.ContentType,
            "multipart/related; boundary=\"MIME_boundary_ID-3\"; type=\"text/xml\"; "
            "start=\"<ID-2>\"");
  const std::string envelope = BuildSoapRequest("SendResultFileToServer", "r.txt", nullptr).Body;
  // The href to the attachment goes in before the first "</NS1:", the end of the operation
  // element, and the rest of the envelope is the same as without an attachment.
  const std::string withHref = envelope.substr(0, envelope.find("</NS1:")) +
                               "<Attachment href=\"cid:ID-1\"/>" +
                               envelope.substr(envelope.find("</NS1:"));
  EXPECT_EQ(r.Body,
            "--MIME_boundary_ID-3\r\n"
            "Content-Type: text/xml; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "Content-ID: <ID-2>\r\n\r\n" +
                withHref +
                "\r\n--MIME_boundary_ID-3\r\n"
                "Content-Type: application/octet-stream\r\n"
                "Content-Transfer-Encoding: binary\r\n"
                "Content-ID: <ID-1>\r\n\r\n" +
                bytes + "\r\n--MIME_boundary_ID-3--\r\n");
}

TEST(SoapWireTest, ABoundaryFoundInThePartsIsReplaced) {
  // The attachment holds the delimiter that ID-3 would make, so the builder draws one more id and
  // takes ID-4 as its boundary.
  TSOAPAttachment a{"avant --MIME_boundary_ID-3 apres"};
  const TSoapRequest r = BuildSoapRequest("SendResultFileToServer", "r.txt", &a, Ids());
  EXPECT_NE(r.ContentType.find("boundary=\"MIME_boundary_ID-4\""), std::string::npos)
      << r.ContentType;
}

TEST(SoapWireTest, GuidsAreFreshUpperCaseAndWithoutBraces) {
  // The pattern asks for upper-case hex with no braces, a version digit of 4 and a variant digit
  // from 8 to B. The 200 draws must all differ.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string g = NewGuidText();
    EXPECT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 200u);
  TSOAPAttachment a{"x"};
  const TSoapRequest one = BuildSoapRequest("SendResultFileToServer", "r.txt", &a);
  const TSoapRequest two = BuildSoapRequest("SendResultFileToServer", "r.txt", &a);
  // Without a generator, two identical requests differ in their boundaries, and the cid of the
  // attachment is a GUID itself.
  EXPECT_NE(one.ContentType, two.ContentType);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(one.Body, m, std::regex("href=\"cid:([^\"]+)\"")));
  EXPECT_TRUE(std::regex_match(m[1].str(), form)) << m[1];
}

// The answer uses the prefixes soap and ns, unlike the request. The instance namespace is the
// schema namespace followed by "-instance".
std::string Response(const std::string& op, const std::string& inner,
                     const std::string& xsd = "http://www.w3.org/2001/XMLSchema") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsd=\"" +
         xsd + "\" xmlns:xsi=\"" + xsd + "-instance\" xmlns:ns=\"" + kNs +
         "\"><soap:Body><ns:" + op + "Response>" + inner + "</ns:" + op +
         "Response></soap:Body></soap:Envelope>";
}

TEST(SoapWireTest, ReturnValuesReadWhateverThePrefixAndSchemaVersion) {
  // Three versions of the schema namespace must all read the same.
  for (const char* xsd : {"http://www.w3.org/2001/XMLSchema", "http://www.w3.org/2000/10/XMLSchema",
                          "http://www.w3.org/1999/XMLSchema"}) {
    const TSoapAnswer a = ReadSoapAnswer(
        "isConfigFileAvailable", "text/xml; charset=utf-8",
        Response("isConfigFileAvailable", "<return xsi:type=\"xsd:boolean\">true</return>", xsd));
    EXPECT_TRUE(SoapBoolean(a.ReturnText)) << xsd;
    EXPECT_FALSE(a.HasAttachment);
  }
  const TSoapAnswer s = ReadSoapAnswer(
      "GetConfigFileServerDateTime", "text/xml",
      Response("GetConfigFileServerDateTime", "<return>2024-03-15 \xC3\xA9t\xC3\xA9</return>"));
  // The return comes from UTF-8 into the agent's single-byte text, so each two-byte sequence reads
  // back as one byte.
  EXPECT_EQ(s.ReturnText, "2024-03-15 \xE9t\xE9");
  // A value sent as a separate element under the body.
  const std::string multiRef =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<m:isConfigFileAvailableResponse xmlns:m=\"" +
      kNs +
      "\"><return href=\"#7\"/></m:isConfigFileAvailableResponse>"
      "<v id=\"7\">0</v></soap:Body></soap:Envelope>";
  EXPECT_EQ(ReadSoapAnswer("isConfigFileAvailable", "text/xml", multiRef).ReturnText, "0");
}

TEST(SoapWireTest, BooleansAndDoublesOfTheSchema) {
  // Blanks around the value are trimmed, but case is not folded: "TRUE" is refused, as are 2 and
  // two words.
  const std::vector<std::pair<std::string, bool>> booleans = {
      {"true", true}, {"false", false}, {"1", true}, {"0", false}, {" true\n", true}};
  for (const auto& [text, value] : booleans) EXPECT_EQ(SoapBoolean(text), value) << text;
  for (const char* bad : {"", "TRUE", "yes", "2", "true false"})
    EXPECT_THROW(SoapBoolean(bad), ESOAPResponseError) << bad;
  EXPECT_DOUBLE_EQ(SoapDouble("45366.500034722"), 45366.500034722);
  EXPECT_DOUBLE_EQ(SoapDouble("4.5366E4"), 45366.0);
  EXPECT_DOUBLE_EQ(SoapDouble("-1"), -1.0);
  // A comma as decimal point, trailing characters, INF and NaN are refused, while an exponent is
  // taken.
  for (const char* bad : {"", "1,5", "abc", "1.5x", "INF", "NaN"})
    EXPECT_THROW(SoapDouble(bad), ESOAPResponseError) << bad;
}

TEST(SoapWireTest, AFaultRaisesItsTextInTheAgentsCodePage) {
  const std::string fault =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
      "<faultstring>Fichier inconnu : \xC3\xA9t\xC3\xA9.xml</faultstring></SOAP-ENV:Fault>"
      "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  try {
    // The faultstring becomes the message, converted from UTF-8 like a return, and ClassName
    // reports "ESOAPFault".
    ReadSoapAnswer("GetConfigFileServerDateTimeDouble", "text/xml", fault);
    FAIL() << "no fault raised";
  } catch (const ESOAPFault& e) {
    EXPECT_EQ(e.Message(), "Fichier inconnu : \xE9t\xE9.xml");
    EXPECT_STREQ(e.ClassName(), "ESOAPFault");
  }
}

// Builds an answer of two parts: the envelope with Content-ID <env>, and a binary part under the
// given cid, closed by "--" + boundary + "--".
std::string Multipart(const std::string& boundary, const std::string& envelope,
                      const std::string& cid, const std::string& bytes) {
  return "--" + boundary +
         "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-ID: <env>\r\n\r\n" + envelope +
         "\r\n--" + boundary + "\r\nContent-Type: application/octet-stream\r\n" +
         "Content-Transfer-Encoding: binary\r\nContent-ID: <" + cid + ">\r\n\r\n" + bytes +
         "\r\n--" + boundary + "--\r\n";
}

TEST(SoapWireTest, TheAttachmentOfAnAnswerIsThePartItsReturnNames) {
  // The bytes hold CR LF, a NUL and "--b". With the boundary "==b==", "--b" is no delimiter, so
  // the part must come back whole; its length, 15, is given because of the NUL.
  const std::string bytes = std::string("<?xml?>\r\n\0\xE9 --b\r\n", 15);
  const std::string env = Response("GetClientConfigFileFromServer", "<return href=\"cid:f1\"/>");
  const TSoapAnswer a =
      ReadSoapAnswer("GetClientConfigFileFromServer",
                     "multipart/related; type=\"text/xml\"; start=\"<env>\"; boundary=\"==b==\"",
                     Multipart("==b==", env, "f1", bytes));
  ASSERT_TRUE(a.HasAttachment);
  EXPECT_EQ(a.AttachmentBytes, bytes);
  // Without quotes and start, preamble before the first delimiter.
  const TSoapAnswer b =
      ReadSoapAnswer("GetClientConfigFileFromServer", "Multipart/Related; boundary=xyz",
                     "preamble\r\n" + Multipart("xyz", env, "f1", "abc"));
  EXPECT_EQ(b.AttachmentBytes, "abc");
  // An empty return: no attachment.
  const TSoapAnswer none = ReadSoapAnswer("GetClientConfigFileFromServer", "text/xml",
                                          Response("GetClientConfigFileFromServer", "<return/>"));
  EXPECT_FALSE(none.HasAttachment);
}

// Hostile or broken answers are errors of the answer, never a crash.
TEST(SoapWireTest, WhatIsNotTheExpectedAnswerIsAResponseError) {
  const std::string op = "GetClientConfigFileFromServer";
  const std::string env = Response(op, "<return href=\"cid:f1\"/>");
  const std::string whole = Multipart("b", env, "f1", "data");
  // deep opens 200000 elements and never closes them. huge carries an 8 MiB return and loses its
  // last 30 bytes, which leaves it both large and incomplete.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  std::string huge = Response(op, "<return>" + std::string(8u << 20, 'x') + "</return>");
  huge.resize(huge.size() - 30);  // cut inside the document
  struct Case {
    const char* Name;
    std::string ContentType;
    std::string Body;
  };
  // The cases fail at each step of reading in turn: the content type, the XML, the root, the Body,
  // the response element for this operation, the return, the href (a dangling #ref, an unknown
  // scheme, a cid without multipart), then the multipart parameters, its structure and its parts,
  // and NUL bytes.
  const std::vector<Case> cases = {
      {"empty", "text/xml", ""},
      {"not xml", "text/xml", "bonjour"},
      {"html", "text/html", "<html><body>Erreur</body></html>"},
      {"no content type", "", env},
      {"other root", "text/xml", "<Envelope2/>"},
      {"no body", "text/xml",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"},
      {"other response", "text/xml", Response("isConfigFileAvailable", "<return>1</return>")},
      {"no return", "text/xml", Response(op, "<result>1</result>")},
      {"dangling #ref", "text/xml", Response(op, "<return href=\"#9\"/>")},
      {"unknown href", "text/xml", Response(op, "<return href=\"http://x/\"/>")},
      {"cid without multipart", "text/xml", env},
      {"missing boundary", "multipart/related", whole},
      {"wrong boundary", "multipart/related; boundary=zz", whole},
      {"truncated multipart", "multipart/related; boundary=b", whole.substr(0, whole.size() / 2)},
      {"cut after the last delimiter", "multipart/related; boundary=b",
       whole.substr(0, whole.find("--b--") + 3)},
      {"missing part", "multipart/related; boundary=b", Multipart("b", env, "f2", "data")},
      {"missing start", "multipart/related; boundary=b; start=\"<zz>\"", whole},
      {"base64 part", "multipart/related; boundary=b",
       [&] {
         std::string w = whole;
         // The first "binary" in whole is the attachment's transfer encoding, since the envelope
         // part holds none, so only that part turns base64.
         w.replace(w.find("binary"), 6, "base64");
         return w;
       }()},
      {"NUL bytes", "text/xml", std::string(64, '\0')},
      {"NUL inside", "text/xml", env.substr(0, 50) + std::string(3, '\0') + env.substr(50)},
      {"deep", "text/xml", deep},
      {"huge and cut", "text/xml", huge},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ReadSoapAnswer(op, c.ContentType, c.Body), ESOAPResponseError) << c.Name;
  }
}

// Many delimiters without the blank line that ends a part's header: each part
// must be read within its own bounds, or every part scans the rest of the body
// (a megabyte then took minutes). Also many complete empty parts.
TEST(SoapWireTest, AHostileMultipartBodyIsRefusedInOnePass) {
  const std::string op = "GetClientConfigFileFromServer";
  struct Case {
    const char* Name;
    std::string Body;
  };
  // Both bodies grow past 1 MiB. The first is bare "\r\n--B" delimiters. The second repeats parts
  // that all have the same Content-ID, an empty body and no envelope. The appended "--\r\n" turns
  // the final delimiter into a closing one.
  std::vector<Case> cases = {{"delimiters without header ends", "--B"}, {"empty parts", "--B"}};
  while (cases[0].Body.size() < (1u << 20)) cases[0].Body += "\r\n--B";
  while (cases[1].Body.size() < (1u << 20)) cases[1].Body += "\r\nContent-ID: <x>\r\n\r\n\r\n--B";
  for (Case& c : cases) c.Body += "--\r\n";
  // The time is measured over both bodies together.
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases)
    EXPECT_THROW(ReadSoapAnswer(op, "multipart/related; boundary=B", c.Body), ESOAPResponseError)
        << c.Name;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// Only the envelope is read as a document, and it must be small; an attached
// file travels as it is, whatever its size.
TEST(SoapWireTest, AnEnvelopeOverItsLimitIsRefusedUnreadAndAnAttachmentIsNot) {
  const std::string op = "GetClientConfigFileFromServer";
  // withReturn pads the return with 'x' until the whole envelope is exactly envelopeSize bytes, by
  // subtracting the size of the empty skeleton, so envelopeSize must be at least that size.
  const auto withReturn = [&](size_t envelopeSize) {
    const std::string empty = Response(op, "<return href=\"cid:f1\"></return>");
    return Response(op, "<return href=\"cid:f1\">" + std::string(envelopeSize - empty.size(), 'x') +
                            "</return>");
  };
  const std::string bytes(3u << 20, 'a');
  const std::string type = "multipart/related; boundary=b; start=\"<env>\"";
  // An envelope of exactly kMaxSoapEnvelopeBytes is taken with a 3 MiB attachment, and the return
  // text is as long as the padding, since each 'x' stays one byte.
  const TSoapAnswer fits =
      ReadSoapAnswer(op, type, Multipart("b", withReturn(kMaxSoapEnvelopeBytes), "f1", bytes));
  EXPECT_EQ(fits.AttachmentBytes, bytes);
  EXPECT_EQ(fits.ReturnText.size(),
            kMaxSoapEnvelopeBytes - Response(op, "<return href=\"cid:f1\"></return>").size());
  struct Case {
    const char* Name;
    std::string ContentType;
    std::string Body;
  };
  // One byte over the limit is refused in both forms, and the message names the envelope as too
  // large.
  const Case cases[] = {
      {"multipart", type, Multipart("b", withReturn(kMaxSoapEnvelopeBytes + 1), "f1", "abc")},
      {"plain", "text/xml", withReturn(kMaxSoapEnvelopeBytes + 1)},
  };
  for (const Case& c : cases) {
    try {
      ReadSoapAnswer(op, c.ContentType, c.Body);
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const ESOAPResponseError& e) {
      EXPECT_NE(e.Message().find("enveloppe SOAP trop volumineuse"), std::string::npos)
          << c.Name << ": " << e.Message();
    }
  }
}

// What the service wrote reaches an error message, and so a log line, with
// its control characters made visible: no forged line, no terminal escape.
TEST(SoapWireTest, TheServicesTextsReachAMessageWithoutControlCharacters) {
  const std::string op = "GetClientConfigFileFromServer";
  // evil holds CR LF and a terminal escape. In the fault, CR is written &#13; so that the XML
  // reader keeps it, and in the href &#10; yields an LF.
  const std::string evil = "x\r\n2024-01-01 Faux\x1B[2J";
  const std::string fault =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultstring>x&#13;\n2024-01-01 Faux\x1B[2J</faultstring></s:Fault></s:Body></s:Envelope>";
  const std::string env = Response(op, "<return href=\"cid:f1\"/>");
  struct Case {
    const char* Name;
    std::function<void()> Call;
  };
  // Each case brings the text into a message by another path: the faultstring, the content type,
  // the start parameter, the href, and the two converters.
  const Case cases[] = {
      {"fault", [&] { ReadSoapAnswer(op, "text/xml", fault); }},
      {"content type", [&] { ReadSoapAnswer(op, "text/" + evil, env); }},
      {"start",
       [&] {
         ReadSoapAnswer(op, "multipart/related; boundary=b; start=\"" + evil + "\"",
                        Multipart("b", env, "f1", "abc"));
       }},
      {"href",
       [&] { ReadSoapAnswer(op, "text/xml", Response(op, "<return href=\"x&#10;\x1B\"/>")); }},
      {"boolean", [&] { SoapBoolean(evil); }},
      {"double", [&] { SoapDouble(evil); }},
  };
  for (const Case& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().find_first_of("\r\n\x1B"), std::string::npos)
          << c.Name << ": " << e.Message();
    }
  }
}

// A date-time is a day count the agent can turn into a date: years 1 to 9999.
TEST(SoapWireTest, ADateTimeOutsideTheYearsADateCanHoldIsAResponseError) {
  // Values between -693593 and 2958465.99 come back as SoapDouble would read them. One day beyond
  // either end, huge magnitudes, INF and non-numbers are refused.
  for (const char* good : {"45366.5", "-693593", "2958465.99"})
    EXPECT_EQ(SoapDateTime(good), SoapDouble(good)) << good;
  for (const char* bad : {"1e300", "-1e300", "-1e20", "9.3e18", "-693594", "2958466", "INF", "x"})
    EXPECT_THROW(SoapDateTime(bad), ESOAPResponseError) << bad;
}

}  // namespace
}  // namespace korvane
