# The test peers themselves (tests/peers/*.sh, started by scripts/test.sh): each
# answers as the integration tests expect, with requests written by hand. They
# skip (status 77) when scripts/test.sh has not started the peer. The peers run
# on Linux only.
if(WIN32)
  return()
endif()

# The configuration service: its six operations, the requests it keeps, the
# SOAPAction and path it checks, and its controls (on a private instance).
add_test(NAME peers.SoapServiceSmoke
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/smoke/soapservice_smoke_test.py)
set_tests_properties(peers.SoapServiceSmoke PROPERTIES LABELS peers TIMEOUT 120
                     SKIP_RETURN_CODE 77)

# The SMTP server: what it stores parses back into sender, recipients, subject,
# body and attachment.
add_test(NAME peers.SmtpSmoke
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/smoke/smtp_smoke_test.py)
set_tests_properties(peers.SmtpSmoke PROPERTIES LABELS peers TIMEOUT 60 SKIP_RETURN_CODE 77)
