#pragma once

// Registers the sheets that define date and time columns (time difference,
// compose date, compose time) and the stacked-table sheet, with their
// interface files.
void ds_register_time_column_sheets();
