#pragma once

// Registers the sheets that define derived columns (power, scale up and
// down, constant, recode, indicator and joined columns) and their
// interface files. Called by ds_register_sheet_classes().
void ds_register_derived_column_sheets();
