#pragma once

#include <QIcon>

// The application's icon: the desktop theme's "org.quillmoth.ostrel" once
// installed (share/icons/hicolor), else the sizes compiled into the
// application (":/appicon/<size>.png", 16 to 512 pixels).
QIcon ds_application_icon();
