// The settings panel's form: the widget tree, object names, texts and combo box items.
//
// Written by hand rather than generated from a designer file, because a second
// `retranslateUi` must rebuild the two fixed combo boxes (clear, then insert their items),
// where a generated form would rename the existing entries in place; the panel adds a header
// entry and a separator to the layout list, so renaming in place would mislabel it.
#pragma once

#include "ViewGraphPropertiesSelectionWidget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Holds plain pointers that have no value until setupUi() has run. The widgets are children of the
// panel or of frame, and the layouts end up owned by them too, so Qt deletes everything with the
// panel and this class needs no destructor.
class Ui_HierarchicalConfigWidget {
public:
  QGridLayout* gridLayout;
  QVBoxLayout* verticalLayout;
  QHBoxLayout* horizontalLayout_3;
  QSpacerItem* horizontalSpacer;
  QLabel* label_2;
  // Filled here with the algorithm names only; the panel's constructor adds the header and
  // separator in front.
  QComboBox* layoutComboBox;
  QSpacerItem* horizontalSpacer_2;
  QFrame* line;
  QFrame* frame;
  QVBoxLayout* verticalLayout_2;
  QHBoxLayout* horizontalLayout_2;
  QHBoxLayout* horizontalLayout;
  QLabel* label;
  // Gets no items in this form; the view fills it from its graph.
  QComboBox* measure;
  // Its item positions carry meaning: reload() branches on the index, and getData() saves the
  // index rather than the text.
  QComboBox* hierarchyType;
  QCheckBox* bundling;
  kst::ViewGraphPropertiesSelectionWidget* widget;

  // Builds the widgets first, then the texts, then the connections. Run it once, on an object that
  // has the slot hierarchyTypeChanged(QString): the connection is made by name at run time, so a
  // plain QWidget would compile but stay unconnected.
  void setupUi(QWidget* HierarchicalConfigWidget) {
    // A name the caller has already given is kept.
    if (HierarchicalConfigWidget->objectName().isEmpty())
      HierarchicalConfigWidget->setObjectName(QString::fromUtf8("HierarchicalConfigWidget"));
    HierarchicalConfigWidget->resize(456, 688);
    gridLayout = new QGridLayout(HierarchicalConfigWidget);
    gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
    // Created without a parent; addLayout() hands it to gridLayout at the end. The nested layouts
    // below are adopted in the same way.
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    // This spacer and horizontalSpacer_2 expand equally on both sides, which keeps the label and
    // the layout list centred in the row.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_3->addItem(horizontalSpacer);

    label_2 = new QLabel(HierarchicalConfigWidget);
    label_2->setObjectName(QString::fromUtf8("label_2"));

    horizontalLayout_3->addWidget(label_2);

    layoutComboBox = new QComboBox(HierarchicalConfigWidget);
    layoutComboBox->setObjectName(QString::fromUtf8("layoutComboBox"));
    layoutComboBox->setEnabled(true);

    horizontalLayout_3->addWidget(layoutComboBox);

    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    horizontalLayout_3->addItem(horizontalSpacer_2);

    verticalLayout->addLayout(horizontalLayout_3);

    line = new QFrame(HierarchicalConfigWidget);
    line->setObjectName(QString::fromUtf8("line"));
    line->setFrameShadow(QFrame::Sunken);
    line->setFrameShape(QFrame::HLine);

    verticalLayout->addWidget(line);

    frame = new QFrame(HierarchicalConfigWidget);
    frame->setObjectName(QString::fromUtf8("frame"));
    frame->setEnabled(true);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // Passing frame to the constructor installs this as the frame's layout, so what is added to it
    // becomes a child of frame.
    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    // Without margins the frame's contents reach its border, with no padding of the layout's own.
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    label = new QLabel(frame);
    label->setObjectName(QString::fromUtf8("label"));
    QSizePolicy sizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    sizePolicy.setHorizontalStretch(0);
    sizePolicy.setVerticalStretch(0);
    // setSizePolicy() replaces the whole policy, so the label's own height-for-width flag is
    // copied over first. The two policies further down do the same for their widgets.
    sizePolicy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(sizePolicy);

    horizontalLayout->addWidget(label);

    measure = new QComboBox(frame);
    measure->setObjectName(QString::fromUtf8("measure"));

    horizontalLayout->addWidget(measure);

    horizontalLayout_2->addLayout(horizontalLayout);

    hierarchyType = new QComboBox(frame);
    hierarchyType->setObjectName(QString::fromUtf8("hierarchyType"));
    // Maximum keeps the box from growing wider than its size hint, leaving spare width to the rest
    // of the row.
    QSizePolicy sizePolicy1(QSizePolicy::Maximum, QSizePolicy::Fixed);
    sizePolicy1.setHorizontalStretch(0);
    sizePolicy1.setVerticalStretch(0);
    sizePolicy1.setHeightForWidth(hierarchyType->sizePolicy().hasHeightForWidth());
    hierarchyType->setSizePolicy(sizePolicy1);

    horizontalLayout_2->addWidget(hierarchyType);

    bundling = new QCheckBox(frame);
    bundling->setObjectName(QString::fromUtf8("bundling"));
    // Matches the panel's initial oldBundlingEdge; setData() overrides it when a value was stored.
    bundling->setChecked(false);

    horizontalLayout_2->addWidget(bundling);

    verticalLayout_2->addLayout(horizontalLayout_2);

    widget = new kst::ViewGraphPropertiesSelectionWidget(frame);
    widget->setObjectName(QString::fromUtf8("widget"));
    // Expanding vertically makes the property list take the spare height when the panel grows,
    // rather than the row of controls above it.
    QSizePolicy sizePolicy2(QSizePolicy::Preferred, QSizePolicy::Expanding);
    sizePolicy2.setHorizontalStretch(0);
    sizePolicy2.setVerticalStretch(0);
    sizePolicy2.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(sizePolicy2);

    verticalLayout_2->addWidget(widget);

    verticalLayout->addWidget(frame);

    gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);

    // Needs all the widgets above, since it sets their texts without checking the pointers. It
    // also fills the two fixed combo boxes, and running it before the connection below means that
    // first fill does not call hierarchyTypeChanged().
    retranslateUi(HierarchicalConfigWidget);
    QObject::connect(hierarchyType, SIGNAL(currentIndexChanged(QString)), HierarchicalConfigWidget,
                     SLOT(hierarchyTypeChanged(QString)));

    // Connects slots named in the pattern on_object_signal using the object names set above. The
    // panel declares none of that form, so its combo box connections are written out by hand.
    QMetaObject::connectSlotsByName(HierarchicalConfigWidget);
  } // setupUi

  void retranslateUi(QWidget* HierarchicalConfigWidget) {
    // The context string is part of the lookup key, so it has to match the one in the translation
    // files. Without a matching translation the source text comes back unchanged.
    auto tr = [](const char* text) {
      return QCoreApplication::translate("HierarchicalConfigWidget", text, nullptr);
    };
    HierarchicalConfigWidget->setWindowTitle(tr("Options"));
    label_2->setText(tr("Layout algorithm : "));
    layoutComboBox->clear();
    // Inserting into an empty box makes the first item current, which is how "Squarified Tree Map"
    // becomes the default that the panel copies into its header.
    layoutComboBox->insertItems(0, QStringList() << tr("Squarified Tree Map") << tr("Geo Treemap")
                                                 << tr("SunBurst") << tr("Bubble Tree")
                                                 << tr("Improved Walker") << tr("Tree Radial"));
    label->setText(tr("Measure"));
    hierarchyType->clear();
    // Keep this order: reload() takes index 0 as attributes, 1 as the graph hierarchy and 2 as the
    // graph relation, and saved settings store the same numbers. A new type belongs at the end,
    // with a branch in reload().
    hierarchyType->insertItems(0, QStringList() << tr("use attributes") << tr("use graph hierarchy")
                                                << tr("use graph relation"));
    bundling->setText(tr("Bundle edges"));
  } // retranslateUi
};

namespace Ui {
// Gives the form a name inside Ui, so that the panel class of the same name in kst can inherit
// from it without a clash.
class HierarchicalConfigWidget : public Ui_HierarchicalConfigWidget {};
} // namespace Ui
