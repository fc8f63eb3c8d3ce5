#pragma once

// The saved-servers window's interface file "DatabaseList": the panel
// "window" with the one-column server "table" (rows dragged to reorder,
// host names edited in place), "add_button", "delete_button" and
// "close_button"; and its add-server sheet "add_server_sheet" with the
// host-name field "hostname_text_field", "save_button", "cancel_button",
// "checking_view" (its "checking_progress_indicator") and "did_check_view"
// (its "did_check_image_view" and "did_check_text_field").
class DSDatabaseListNib
{
public:
    // Registers the builder with DSNib; idempotent.
    static void registerNib();
};
