#pragma once

// The database import sheet's interface files:
// - "ImportDatabaseSheet": the dialog "sheet" with the step titles
//   "step1_text_field" and "step2_text_field", the placeholder
//   "step_view" the steps' views go into, and "keychain_note_text_field".
// - "ImportDatabaseStep1": "step1_view" holding "step1_box" (the server
//   pop-up "host_button" in "server_list_view", or the host-name field
//   "host_text_field" with "save_server_button" and "cancel_server_button"
//   in "server_field_view"; "host_unreachable_view"; "protocol_label" and
//   the button group "protocol_matrix" (id 0 MySQL, 1 PostgreSQL);
//   "nonstandard_port_checkbox", "port_text_field", "username_text_field",
//   "secure_password_text_field", "insecure_password_text_field",
//   "show_password_checkbox", "save_password_checkbox"), then
//   "connection_progress_view" ("connection_progress_indicator",
//   "connection_progress_text_field") and "connection_error_view"
//   ("connection_error_text_field") in one place, "cancel_button" and
//   "next_button".
// - "ImportDatabaseStep2": "step2_view" with "database_name_button" (the
//   listed databases) or "database_name_text_field", "back_button" and
//   "cancel_button".
class DSImportDatabaseSheetNib
{
public:
    // Registers the three builders with DSNib; idempotent.
    static void registerNib();
};
