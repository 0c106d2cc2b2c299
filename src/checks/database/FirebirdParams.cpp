/*
 * Holds a fixed table of the database parameter names a settings file may give, each with its
 * one-byte code from the client library's header and the kind of value that follows the code in a
 * parameter block. DpbNames hands out the whole table as a read-only span. FindDpbName resolves a
 * single name against it. Both functions read the same constant array and keep no other state, so
 * callers may use them in any order and from any thread. The names in the table are stored without
 * the isc_dpb_ prefix, so a lookup strips that prefix before it compares.
 */
#include "checks/database/FirebirdParams.h"

#include <ibase.h>

#include <array>

#include "base/Win1252.h"

namespace korvane {

namespace {

using K = TDpbKind;

// The kinds follow how the server reads each parameter: a text, a number of
// up to four bytes, a truth value of one byte, or its mere presence. The
// parameters the server no longer reads keep the kind they were documented
// with, so that the server skips them cleanly.
constexpr std::array<TDpbName, 91> kNames = {{
    {"cdd_pathname", isc_dpb_cdd_pathname, K::Text},
    {"allocation", isc_dpb_allocation, K::Number},
    {"journal", isc_dpb_journal, K::Text},
    {"page_size", isc_dpb_page_size, K::Number},
    {"num_buffers", isc_dpb_num_buffers, K::Number},
    {"buffer_length", isc_dpb_buffer_length, K::Number},
    {"debug", isc_dpb_debug, K::Number},
    {"garbage_collect", isc_dpb_garbage_collect, K::Flag},
    {"verify", isc_dpb_verify, K::Number},
    {"sweep", isc_dpb_sweep, K::Number},
    {"enable_journal", isc_dpb_enable_journal, K::Text},
    {"disable_journal", isc_dpb_disable_journal, K::Flag},
    {"dbkey_scope", isc_dpb_dbkey_scope, K::Number},
    {"number_of_users", isc_dpb_number_of_users, K::Number},
    {"trace", isc_dpb_trace, K::Number},
    {"no_garbage_collect", isc_dpb_no_garbage_collect, K::Flag},
    {"damaged", isc_dpb_damaged, K::Number},
    {"license", isc_dpb_license, K::Text},
    {"sys_user_name", isc_dpb_sys_user_name, K::Text},
    {"encrypt_key", isc_dpb_encrypt_key, K::Text},
    {"activate_shadow", isc_dpb_activate_shadow, K::Flag},
    {"sweep_interval", isc_dpb_sweep_interval, K::Number},
    {"delete_shadow", isc_dpb_delete_shadow, K::Flag},
    {"force_write", isc_dpb_force_write, K::Number},
    {"begin_log", isc_dpb_begin_log, K::Flag},
    {"quit_log", isc_dpb_quit_log, K::Flag},
    {"no_reserve", isc_dpb_no_reserve, K::Number},
    {"user_name", isc_dpb_user_name, K::Text},
    {"password", isc_dpb_password, K::Text},
    {"password_enc", isc_dpb_password_enc, K::Text},
    {"sys_user_name_enc", isc_dpb_sys_user_name_enc, K::Text},
    {"interp", isc_dpb_interp, K::Number},
    {"online_dump", isc_dpb_online_dump, K::Number},
    {"old_file_size", isc_dpb_old_file_size, K::Number},
    {"old_num_files", isc_dpb_old_num_files, K::Number},
    {"old_file", isc_dpb_old_file, K::Text},
    {"old_start_page", isc_dpb_old_start_page, K::Number},
    {"old_start_seqno", isc_dpb_old_start_seqno, K::Number},
    {"old_start_file", isc_dpb_old_start_file, K::Number},
    {"drop_walfile", isc_dpb_drop_walfile, K::Number},
    {"old_dump_id", isc_dpb_old_dump_id, K::Number},
    {"wal_backup_dir", isc_dpb_wal_backup_dir, K::Text},
    {"wal_chkptlen", isc_dpb_wal_chkptlen, K::Number},
    {"wal_numbufs", isc_dpb_wal_numbufs, K::Number},
    {"wal_bufsize", isc_dpb_wal_bufsize, K::Number},
    {"wal_grp_cmt_wait", isc_dpb_wal_grp_cmt_wait, K::Number},
    {"lc_messages", isc_dpb_lc_messages, K::Text},
    {"lc_ctype", isc_dpb_lc_ctype, K::Text},
    {"cache_manager", isc_dpb_cache_manager, K::Number},
    {"shutdown", isc_dpb_shutdown, K::Number},
    {"online", isc_dpb_online, K::Number},
    {"shutdown_delay", isc_dpb_shutdown_delay, K::Number},
    {"reserved", isc_dpb_reserved, K::Text},
    {"overwrite", isc_dpb_overwrite, K::Number},
    {"sec_attach", isc_dpb_sec_attach, K::Number},
    {"disable_wal", isc_dpb_disable_wal, K::Flag},
    {"connect_timeout", isc_dpb_connect_timeout, K::Number},
    {"dummy_packet_interval", isc_dpb_dummy_packet_interval, K::Number},
    {"gbak_attach", isc_dpb_gbak_attach, K::Text},
    {"sql_role_name", isc_dpb_sql_role_name, K::Text},
    {"set_page_buffers", isc_dpb_set_page_buffers, K::Number},
    {"working_directory", isc_dpb_working_directory, K::Text},
    {"sql_dialect", isc_dpb_sql_dialect, K::Number},
    {"set_db_readonly", isc_dpb_set_db_readonly, K::Number},
    {"set_db_sql_dialect", isc_dpb_set_db_sql_dialect, K::Number},
    {"gfix_attach", isc_dpb_gfix_attach, K::Flag},
    {"gstat_attach", isc_dpb_gstat_attach, K::Flag},
    {"set_db_charset", isc_dpb_set_db_charset, K::Text},
    {"gsec_attach", isc_dpb_gsec_attach, K::Flag},
    {"address_path", isc_dpb_address_path, K::Text},
    {"process_id", isc_dpb_process_id, K::Number},
    {"no_db_triggers", isc_dpb_no_db_triggers, K::Number},
    {"trusted_auth", isc_dpb_trusted_auth, K::Text},
    {"process_name", isc_dpb_process_name, K::Text},
    {"trusted_role", isc_dpb_trusted_role, K::Flag},
    {"org_filename", isc_dpb_org_filename, K::Text},
    {"utf8_filename", isc_dpb_utf8_filename, K::Flag},
    {"ext_call_depth", isc_dpb_ext_call_depth, K::Number},
    {"auth_block", isc_dpb_auth_block, K::Text},
    {"client_version", isc_dpb_client_version, K::Text},
    {"remote_protocol", isc_dpb_remote_protocol, K::Text},
    {"host_name", isc_dpb_host_name, K::Text},
    {"os_user", isc_dpb_os_user, K::Text},
    {"specific_auth_data", isc_dpb_specific_auth_data, K::Text},
    {"auth_plugin_list", isc_dpb_auth_plugin_list, K::Text},
    {"auth_plugin_name", isc_dpb_auth_plugin_name, K::Text},
    {"config", isc_dpb_config, K::Text},
    {"nolinger", isc_dpb_nolinger, K::Flag},
    {"reset_icu", isc_dpb_reset_icu, K::Flag},
    {"map_attach", isc_dpb_map_attach, K::Flag},
    {"clear_map", isc_dpb_clear_map, K::Byte},
}};

}  // namespace

// The span views the static array directly, so it stays valid for the whole run of the program and
// holds every entry in table order.
std::span<const TDpbName> DpbNames() {
  return kNames;
}

// Searches the table from its start, one entry at a time, and returns a pointer into the static
// array. The pointer is never owned by the caller and never becomes invalid. No two entries share
// a name, so at most one entry can match.
const TDpbName* FindDpbName(std::string_view name) {
  // The prefix is removed only when something follows it. A name made of the bare prefix alone is
  // searched as it stands and matches no entry. The prefix itself is compared with SameText, like
  // the names, so "ISC_DPB_page_size" finds the same entry as "page_size".
  if (name.size() > 8 && SameText(name.substr(0, 8), "isc_dpb_")) name.remove_prefix(8);
  for (const TDpbName& n : kNames)
    if (SameText(n.Name, name)) return &n;
  // An unknown name, or an empty one, reaches this line.
  return nullptr;
}

}  // namespace korvane
