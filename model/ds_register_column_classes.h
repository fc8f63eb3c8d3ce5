#pragma once

// Registers the entity classes of the column kinds with the object factory,
// one line a kind: its kind class and, where the kind has one, its stored
// class. The application calls it at start-up, with the other entity
// registrations, before any store opens.
void ds_register_column_classes();
