# Faults of the real peers and of the station's resources, each put at its
# worst moment, with the real program (korvane --once): the tick ends within
# its bound, the error is the agent's own line, the next tick works again, and
# no status file, configuration file or log line is lost or half-written. Each
# test starts the servers it stops, kills or freezes (on ports of their own),
# never the shared peers. Linux only; a test that needs root skips (77)
# without it.
if(WIN32 OR NOT TARGET korvane)
  return()
endif()

# Dovecot stopped, then frozen, right after its greeting.
korvane_script_test(faults.DovecotAfterGreeting dovecot_fault_test.sh faults 90
                    $<TARGET_FILE:korvane> PROPERTIES SKIP_RETURN_CODE 77)

# A full disk (small tmpfs) under the external directory, the log folder and
# the station's folder while a configuration comes down.
korvane_script_test(faults.FullDisk full_disk_test.sh faults 60 $<TARGET_FILE:korvane>
                    PROPERTIES SKIP_RETURN_CODE 77)

# The external directory removed between two ticks, then made again.
korvane_script_test(faults.ExternalDirectoryRemoved external_dir_test.sh faults 60
                    $<TARGET_FILE:korvane>)

# No descriptor left to open in the middle of a tick (the limit lowered once
# the mailbox check has its connection to the Dovecot peer, through the relay).
korvane_script_test(faults.OpenDescriptorLimit descriptors_test.sh faults 60
                    $<TARGET_FILE:korvane> PROPERTIES SKIP_RETURN_CODE 77)

# The SMTP server killed inside DATA while a status file is e-mailed.
korvane_script_test(faults.SmtpInsideData smtp_fault_test.sh faults 60 $<TARGET_FILE:korvane>
                    PROPERTIES SKIP_RETURN_CODE 77)

# The reference configuration service killed during a download, then during
# an upload.
korvane_script_test(faults.ServiceTransfers service_fault_test.sh faults 60
                    $<TARGET_FILE:korvane> PROPERTIES SKIP_RETURN_CODE 77)

# Firebird stopped between the connection and the query, then killed while a
# slow query runs.
korvane_script_test(faults.FirebirdUnderQuery firebird_fault_test.sh faults 90
                    $<TARGET_FILE:korvane> PROPERTIES SKIP_RETURN_CODE 77)
