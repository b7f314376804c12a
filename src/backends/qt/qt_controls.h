#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include "app/form_layout.h"

namespace brondel {

// One control of the table as a Qt widget, placed and styled as the table
// says, with its table name as objectName.
QWidget* MakeControl(const ControlLayout& layout, QWidget* parent);

// The program's icon in both sizes.
QIcon ProgramIcon();

// One line per child control: name, class, x, y, width, height, text.
QString DescribeControls(const QWidget* window);

}  // namespace brondel
