#!/usr/bin/python3
"""The reference configuration service answers each of its six operations as
the agent's SOAP client will meet them, and obeys the controls the delivery
tests use.

Requests are written by hand here (envelopes, MIME parts, headers), so that
the service is proved independently of the agent's own client. The plain
operations run against the service that scripts/test.sh started (environment
KORVANE_SOAP_URL, KORVANE_SOAP_DIR), with file names of this run only; the
controls run against a private service started from KORVANE_SOAP_SERVER, so
that they never steer a request of another test. Exits 77 (skipped) when the
peer's settings are absent.
"""

import datetime
import email
import email.policy
import http.client
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

NS = "urn:uKorvane_ConfigCheckerIntf-IKorvane_ConfigChecker"
PATH = "/bb_ConfigClient/Korvane_WebService.exe/soap/echoservice"
PARAM = {
    "isConfigFileAvailable": "Filename",
    "GetConfigFileServerDateTime": "ClientFilename",
    "GetConfigFileServerDateTimeDouble": "ClientFilename",
    "GetClientConfigFileFromServer": "Filename",
    "SendClientConfigFileToServer": "Filename",
    "SendResultFileToServer": "FileName",
}
TAG = f"smoke{os.getpid()}"


def envelope(operation, name, attachment_cid=None, multi_ref=False):
    """The request's envelope. With multi_ref, the Attachment element refers to
    a separate element under Body, which refers to the MIME part."""
    attachment = f'<Attachment href="cid:{attachment_cid}"/>' if attachment_cid else ""
    separate = ""
    if attachment_cid and multi_ref:
        attachment = '<Attachment href="#1"/>'
        separate = f'<NS2:Attachment id="1" xmlns:NS2="{NS}" href="cid:{attachment_cid}"/>'
    return (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"'
        ' xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
        ' xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">'
        '<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">'
        f'<NS1:{operation} xmlns:NS1="{NS}">'
        f'<{PARAM[operation]} xsi:type="xsd:string">{name}</{PARAM[operation]}>'
        f"{attachment}</NS1:{operation}>{separate}</SOAP-ENV:Body></SOAP-ENV:Envelope>"
    ).encode("utf-8")


class Service:
    """One service reached at host:port."""

    def __init__(self, host, port, directory):
        self.host, self.port, self.dir = host, port, directory

    def post(self, operation, name, attachment=None, path=PATH, action=None, timeout=30,
             multi_ref=False):
        """Posts one call; returns (HTTP status, content type, body bytes)."""
        headers = {
            "SOAPAction": action if action is not None else f'"{NS}#{operation}"',
        }
        if attachment is None:
            body = envelope(operation, name)
            headers["Content-Type"] = "text/xml"
        else:
            cid = f"{TAG}-{time.monotonic_ns()}"
            boundary = "==smoke-boundary-9f3c=="
            body = (
                f"--{boundary}\r\nContent-Type: text/xml; charset=utf-8\r\n"
                "Content-ID: <envelope>\r\n\r\n".encode()
                + envelope(operation, name, cid, multi_ref)
                + f"\r\n--{boundary}\r\nContent-Type: application/octet-stream\r\n"
                f"Content-Transfer-Encoding: binary\r\nContent-ID: <{cid}>\r\n\r\n".encode()
                + attachment
                + f"\r\n--{boundary}--\r\n".encode()
            )
            headers["Content-Type"] = (
                f'multipart/related; boundary="{boundary}"; type="text/xml"; start="<envelope>"'
            )
        conn = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            conn.request("POST", path, body=body, headers=headers)
            response = conn.getresponse()
            return response.status, response.getheader("Content-Type"), response.read()
        finally:
            conn.close()

    def result(self, operation, name, attachment=None, multi_ref=False):
        status, _, body = self.post(operation, name, attachment, multi_ref=multi_ref)
        if status != 200:
            raise AssertionError(f"{operation}: HTTP {status}: {body!r}")
        match = re.search(rb"<return[^>]*>(.*?)</return>", body, re.S)
        if not match:
            raise AssertionError(f"{operation}: no return element in {body!r}")
        return match.group(1).decode("utf-8")

    def file(self, sub, name):
        return os.path.join(self.dir, sub, name)

    def control(self, name, text):
        os.makedirs(os.path.join(self.dir, "control"), exist_ok=True)
        with open(self.file("control", name), "w") as f:
            f.write(text)


def ole_date(local_text):
    """Day count since 1899-12-30 of a local date-time "yyyy-mm-dd hh:nn:ss"."""
    t = datetime.datetime.strptime(local_text, "%Y-%m-%d %H:%M:%S")
    since = t - datetime.datetime(1899, 12, 30)
    return since.days + since.seconds / 86400.0


def set_mtime(path, local_text):
    t = time.mktime(time.strptime(local_text, "%Y-%m-%d %H:%M:%S"))
    os.utime(path, (t, t))


def download(service, name):
    """GetClientConfigFileFromServer: (the href of <return>, the bytes of the
    MIME part it names); raises when the answer is not multipart/related."""
    status, content_type, body = service.post("GetClientConfigFileFromServer", name)
    if status != 200:
        raise AssertionError(f"HTTP {status}: {body!r}")
    if not content_type.startswith("multipart/related"):
        raise AssertionError(f"not multipart/related: {content_type}: {body!r}")
    message = email.message_from_bytes(
        f"Content-Type: {content_type}\r\n\r\n".encode() + body, policy=email.policy.HTTP
    )
    parts = list(message.iter_parts())
    envelope_xml = parts[0].get_payload(decode=True)
    href = re.search(rb'<return href="([^"]*)"', envelope_xml).group(1).decode()
    for part in parts[1:]:
        if "cid:" + part["Content-ID"].strip("<>") == href:
            return href, part.get_payload(decode=True)
    raise AssertionError(f"no part for {href} in {body!r}")


def requests_for(service, operation, name):
    """The captured requests of OPERATION whose file name parameter is NAME."""
    needle = b">" + name + b"<"
    found = []
    directory = os.path.join(service.dir, "requests")
    for entry in sorted(os.listdir(directory)):
        if entry.endswith(f"-{operation}.http"):
            with open(os.path.join(directory, entry), "rb") as f:
                data = f.read()
            if needle in data:
                found.append(data)
    return found


class SharedServiceTest(unittest.TestCase):
    """The six operations against the service of the test run."""

    @classmethod
    def setUpClass(cls):
        url = urllib.parse.urlsplit(os.environ["KORVANE_SOAP_URL"])
        if url.path != PATH:
            raise AssertionError(f"KORVANE_SOAP_URL has the path {url.path}")
        cls.service = Service(url.hostname, url.port, os.environ["KORVANE_SOAP_DIR"])
        # Windows-1252 text with CRLF line ends, as the agent's files are.
        cls.content = b'<?xml version="1.0"?>\r\n<Korvane note="\xe9t\xe9 \x80"/>\r\n'
        cls.name = f"{TAG}.xml"
        path = cls.service.file("files", cls.name)
        with open(path, "wb") as f:
            f.write(cls.content)
        set_mtime(path, "2024-03-15 12:00:03")

    def test_is_config_file_available(self):
        self.assertEqual(self.service.result("isConfigFileAvailable", self.name), "true")
        self.assertEqual(
            self.service.result("isConfigFileAvailable", f"{TAG}-missing.xml"), "false"
        )

    def test_dates_of_the_stored_copy(self):
        self.assertEqual(
            self.service.result("GetConfigFileServerDateTime", self.name), "2024-03-15 12:00:03"
        )
        value = float(self.service.result("GetConfigFileServerDateTimeDouble", self.name))
        # 45366 days after 1899-12-30, and 12:00:03 as fraction of a day.
        self.assertTrue(math.isclose(value, 45366 + 43203 / 86400, abs_tol=1e-9), value)
        self.assertTrue(math.isclose(value, ole_date("2024-03-15 12:00:03"), abs_tol=1e-9))

    def test_a_name_the_service_does_not_hold_is_a_fault(self):
        for operation in ("GetConfigFileServerDateTimeDouble", "GetClientConfigFileFromServer"):
            status, _, body = self.service.post(operation, f"{TAG}-missing.xml")
            self.assertEqual(status, 500, operation)
            self.assertIn(b"<faultstring", body, operation)

    def test_download_is_a_mime_part_named_by_cid(self):
        href, data = download(self.service, self.name)
        self.assertTrue(href.startswith("cid:"), href)
        self.assertEqual(data, self.content)

    def test_upload_stores_the_attachment_and_dates_it_now(self):
        name = f"{TAG}-station.xml"
        data = b"<Korvane/>\r\n\x00\xff last line without end"
        before = time.time()
        self.assertEqual(
            self.service.result("SendClientConfigFileToServer", name, attachment=data), "true"
        )
        with open(self.service.file("files", name), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertEqual(self.service.result("isConfigFileAvailable", name), "true")
        now = float(self.service.result("GetConfigFileServerDateTimeDouble", name))
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(before))
        self.assertLessEqual(abs(now - ole_date(stamp)) * 86400, 5.0)
        # And the upload reads back unchanged.
        self.assertEqual(download(self.service, name)[1], data)

    def test_result_file_is_stored_under_results(self):
        name = f"20240315143000_SRV01_WSBB_.{TAG}"
        data = b"green Tue Mar 15 14:30:00 2024\r\n&green DISQUE C: 12 %\r\n"
        self.assertEqual(self.service.result("SendResultFileToServer", name, attachment=data), "true")
        with open(self.service.file("results", name), "rb") as f:
            self.assertEqual(f.read(), data)
        captured = requests_for(self.service, "SendResultFileToServer", name.encode())
        self.assertEqual(len(captured), 1)
        head, _, body = captured[0].partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(f"POST {PATH} HTTP/1.1\r\n".encode()), head)
        self.assertIn(f'\r\nSOAPAction: "{NS}#SendResultFileToServer"'.encode(), head)
        self.assertIn(b"\r\nContent-Type: multipart/related;", head)
        self.assertIn(data, body)

    def test_attachment_as_a_separate_multi_reference_element(self):
        name = f"20240315143000_SRV01_WSBB_.{TAG}-multiref"
        data = b"&red multi-reference\r\n"
        self.assertEqual(
            self.service.result("SendResultFileToServer", name, attachment=data, multi_ref=True),
            "true",
        )
        with open(self.service.file("results", name), "rb") as f:
            self.assertEqual(f.read(), data)

    def test_attachment_sent_inline_is_refused(self):
        # Base64 inside the envelope instead of a MIME part.
        body = envelope("SendResultFileToServer", f"{TAG}-inline").replace(
            b"</FileName>", b'</FileName><Attachment xsi:type="xsd:base64Binary">eA==</Attachment>'
        )
        conn = http.client.HTTPConnection(self.service.host, self.service.port, timeout=30)
        try:
            conn.request("POST", PATH, body=body, headers={
                "Content-Type": "text/xml",
                "SOAPAction": f'"{NS}#SendResultFileToServer"',
            })
            response = conn.getresponse()
            self.assertEqual(response.status, 500)
            self.assertIn(b"not a MIME part", response.read())
        finally:
            conn.close()
        self.assertFalse(os.path.exists(self.service.file("results", f"{TAG}-inline")))

    def test_every_request_is_captured_as_received(self):
        name = f"{TAG}-captured.xml"
        self.service.result("isConfigFileAvailable", name)
        captured = requests_for(self.service, "isConfigFileAvailable", name.encode())
        self.assertEqual(len(captured), 1)
        self.assertTrue(captured[0].endswith(envelope("isConfigFileAvailable", name)))
        self.assertIn(b"\r\nContent-Type: text/xml\r\n", captured[0])

    def test_a_wrong_soap_action_or_path_is_refused(self):
        cases = [
            ("SOAPAction without quotes", {"action": f"{NS}#isConfigFileAvailable"}, 500),
            ("SOAPAction of another operation", {"action": f'"{NS}#SendResultFileToServer"'}, 500),
            ("no SOAPAction", {"action": ""}, 500),
            ("another path", {"path": "/soap/echoservice"}, 404),
        ]
        for label, change, expected in cases:
            with self.subTest(label):
                status, _, _ = self.service.post("isConfigFileAvailable", self.name, **change)
                self.assertEqual(status, expected)


class ControlsTest(unittest.TestCase):
    """The controls, on a private service."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="korvane-soap-")
        self.log = open(os.path.join(self.tmp.name, "service.log"), "wb")
        self.process = subprocess.Popen(
            [os.environ["KORVANE_SOAP_SERVER"], self.tmp.name, "0"],
            stdout=subprocess.DEVNULL,
            stderr=self.log,
        )
        port_file = os.path.join(self.tmp.name, "port")
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("the private service did not start")
            time.sleep(0.05)
        with open(port_file) as f:
            self.service = Service("127.0.0.1", int(f.read()), self.tmp.name)
        with open(self.service.file("files", "all_clients.xml"), "wb") as f:
            f.write(b"<Korvane/>\r\n")

    def tearDown(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()
        self.tmp.cleanup()

    def send(self, name):
        return self.service.result("SendResultFileToServer", name, attachment=b"status")

    def test_send_false_count(self):
        for count in (1, 2):
            with self.subTest(count=count):
                self.service.control("send-false-count", f"{count}\n")
                answers = [self.send(f"r{count}-{i}") for i in range(count + 1)]
                self.assertEqual(answers, ["false"] * count + ["true"])
                stored = sorted(os.listdir(os.path.join(self.tmp.name, "results")))
                self.assertIn(f"r{count}-{count}", stored)
                self.assertFalse([n for n in stored if n.startswith(f"r{count}-") and
                                  n != f"r{count}-{count}"], stored)

    def test_hang_until_the_client_gives_up(self):
        self.service.control("hang-SendResultFileToServer", "")
        start = time.monotonic()
        with self.assertRaises(TimeoutError):
            self.service.post("SendResultFileToServer", "hung", attachment=b"x", timeout=1)
        # The service noticed that the client left and serves the next call at once.
        os.remove(self.service.file("control", "hang-SendResultFileToServer"))
        self.assertEqual(self.service.result("isConfigFileAvailable", "all_clients.xml"), "true")
        self.assertLess(time.monotonic() - start, 10)
        # The hung request was captured before the wait.
        self.assertEqual(len(requests_for(self.service, "SendResultFileToServer", b"hung")), 1)

    def test_hang_for_a_number_of_seconds(self):
        self.service.control("hang-GetConfigFileServerDateTimeDouble", "2")
        start = time.monotonic()
        self.service.result("GetConfigFileServerDateTimeDouble", "all_clients.xml")
        self.assertGreaterEqual(time.monotonic() - start, 2.0)

    def test_download_body_and_download_none(self):
        for body in (b"", b"<Korvane><Test"):
            with self.subTest(body=body):
                self.service.control("download-body", body.decode())
                self.assertEqual(download(self.service, "all_clients.xml")[1], body)
        os.remove(self.service.file("control", "download-body"))
        self.service.control("download-none", "")
        status, content_type, body = self.service.post(
            "GetClientConfigFileFromServer", "all_clients.xml"
        )
        self.assertEqual(status, 200)
        self.assertTrue(content_type.startswith("text/xml"), content_type)
        self.assertNotIn(b"href", body)

    def test_fault(self):
        self.service.control("fault-isConfigFileAvailable", "Service en maintenance\n")
        status, _, body = self.service.post("isConfigFileAvailable", "all_clients.xml")
        self.assertEqual(status, 500)
        self.assertIn(b">Service en maintenance</faultstring>", body)


if __name__ == "__main__":
    missing = [k for k in ("KORVANE_SOAP_URL", "KORVANE_SOAP_DIR", "KORVANE_SOAP_SERVER")
               if not os.environ.get(k)]
    if missing:
        print(f"skipped: the configuration service peer is not running ({', '.join(missing)} "
              "unset; scripts/test.sh starts tests/peers/soapservice.sh)")
        sys.exit(77)
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
