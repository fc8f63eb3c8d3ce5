#pragma once

// Registers the panes the document window makes (DSPaneInfo), in the order
// they are made, listed on the toolbars and in the View menu: one line a
// pane. Once per process, before the first window is built; again is
// harmless.
void ds_register_panes();
