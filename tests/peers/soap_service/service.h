// clang-format off
// The configuration service as a gSOAP declaration: soapcpp2 generates the
// server's (de)serialisers and its dispatch from this file. The generated code
// is GPL: it is built at test time into the peer's own directory and never
// linked into the agent.
//
// SOAP 1.1, RPC style with SOAP encoding; every operation element in the
// service's namespace; the SOAPAction of each operation is that namespace, "#"
// and the operation's name. Parameter names are case-sensitive on the wire
// (Filename, ClientFilename, FileName, Attachment). A result named return_ is
// written as <return>.

//gsoap ns service name: Korvane_ConfigChecker
//gsoap ns service style: rpc
//gsoap ns service encoding: encoded
//gsoap ns service namespace: urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker
//gsoap ns service location: http://127.0.0.1/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice

//gsoap ns service method-action: isConfigFileAvailable "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#isConfigFileAvailable"
//gsoap ns service method-action: GetConfigFileServerDateTime "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#GetConfigFileServerDateTime"
//gsoap ns service method-action: GetConfigFileServerDateTimeDouble "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#GetConfigFileServerDateTimeDouble"
//gsoap ns service method-action: GetClientConfigFileFromServer "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#GetClientConfigFileFromServer"
//gsoap ns service method-action: SendClientConfigFileToServer "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#SendClientConfigFileToServer"
//gsoap ns service method-action: SendResultFileToServer "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker#SendResultFileToServer"

// Opaque bytes carried as a MIME part of a multipart/related message; the
// element refers to the part by href="cid:...". gSOAP resolves the reference
// on receipt; a result with an id (and soap_set_mime) is sent the same way.
struct xsd__base64Binary {
  unsigned char *__ptr;
  int __size;
  char *id;
  char *type;
  char *options;
};

int ns__isConfigFileAvailable(std::string Filename, bool &return_);
int ns__GetConfigFileServerDateTime(std::string ClientFilename, std::string &return_);
int ns__GetConfigFileServerDateTimeDouble(std::string ClientFilename, double &return_);
struct _AttachmentReference { @char *href; };
int ns__GetClientConfigFileFromServer(std::string Filename, struct _AttachmentReference *&return_);
int ns__SendClientConfigFileToServer(std::string Filename, struct xsd__base64Binary Attachment, bool &return_);
int ns__SendResultFileToServer(std::string FileName, struct xsd__base64Binary Attachment, bool &return_);
