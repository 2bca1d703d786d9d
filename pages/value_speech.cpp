#include "pages/value_speech.h"

#include "device/mouse_text.h"

#include <QLabel>
#include <QString>

QString caption_text(const QLabel *caption)
{
    QString text = caption->text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

void show_captioned_value(QLabel *value, const QLabel *caption, const QString &text)
{
    value->setText(text);
    value->setAccessibleName(caption_text(caption) + QStringLiteral(": ") + text);
}

QString spoken_custom_slot(const QLabel *slot, const QLabel *x_heading, const QLabel *y_heading,
                           const QLabel *name_heading, const QString &slot_text)
{
    const QString prefix = caption_text(slot) + QStringLiteral(": ");
    if (slot_text.trimmed().isEmpty())
        return prefix + QStringLiteral("empty");
    const CustomSettingFields fields = custom_setting_fields(slot_text);
    return prefix + QStringLiteral("%1 %2, %3 %4, %5 %6")
                        .arg(caption_text(x_heading), fields.x, caption_text(y_heading), fields.y,
                             caption_text(name_heading), fields.name);
}
